@common
float f;
@vertex
void main() {}
@fragment
void main() {}
