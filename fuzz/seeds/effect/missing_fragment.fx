@pass
blend add
@vertex
void main() {}
