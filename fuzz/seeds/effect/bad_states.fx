@pass a b c
blend src_alpha
blend one two three
cull sideways
depth_test maybe
fog on
@vertex
x
@fragment
y
@unknown
@pass
