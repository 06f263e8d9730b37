// The forge's software renderer (see VForgeRaster.h).
#include "kit/VForgeRaster.h"

#include <algorithm>
#include <cmath>

namespace {

// Channels are divided by 255, so 0x80FF0000 gives red 1 and alpha of about 0.502.
CVColor FromARGB(std::uint32_t argb) {
    return {float((argb >> 16) & 255u) / 255, float((argb >> 8) & 255u) / 255,
            float(argb & 255u) / 255, float(argb >> 24) / 255};
}

// Bilinear lookup that repeats the image in both directions. Subtracting 0.5 puts texel centres on
// whole numbers, so tx and ty are the distances from the upper-left of the four texels blended.
CVColor Sample(const CVImage& image, float u, float v) {
    const float x = u * float(image.width()) - 0.5f, y = v * float(image.height()) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto at = [&](float px, float py) {
        const int w = image.width(), h = image.height();
        // C++ keeps the sign of the dividend in %, hence the second wrap: with w = 4, px = -1
        // gives -1, then 3, the last column.
        const int ix = ((int(px) % w) + w) % w, iy = ((int(py) % h) + h) % h;
        return image.pixel(ix, iy);
    };
    return MixColor(MixColor(at(fx, fy), at(fx + 1, fy), tx),
                    MixColor(at(fx, fy + 1), at(fx + 1, fy + 1), tx), ty);
}

// A vertex in view space with what the pixels interpolate.
struct CVRasterVertex {
    D3DXVECTOR3 at;     // pixels, y up
    D3DXVECTOR3 normal; // view space
    D3DXVECTOR2 uv;
    CVColor diffuse, specular;
};

} // namespace

// Depth starts far beyond any normal scene and is kept between draws, so opaque parts hide each
// other whatever order they are drawn in.
CVRaster::CVRaster(int width, int height)
    : image_(width, height), depth_(std::size_t(width) * std::size_t(height), 1e30f) {}

// Projects along z without perspective: x and y of the viewed point are already pixels, and a
// smaller z is nearer. Since glowing parts test depth but do not write it, draw them after the
// opaque parts that should cover them.
void CVRaster::draw(const CVMeshPartData& part, const CVXform& view, const CVImage* texture,
                    bool additive, const CVRasterLight& light) {
    const std::vector<CVVertex> corners = TriangleCorners(part);
    const int width = image_.width(), height = image_.height();
    const D3DXVECTOR3 to_light = FNormalize(light.direction);
    const D3DXVECTOR3 to_viewer{0, 0, -1};
    // One half vector serves the whole part because the viewing direction is the same at every
    // pixel.
    const D3DXVECTOR3 half = FNormalize(to_light + to_viewer);
    // Normals must not be translated. They go through the same matrix as the points, so they stay
    // perpendicular only while the view is a rotation with uniform scale.
    CVXform turn = view;
    turn.t = {};
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        CVRasterVertex v[3];
        for (int k = 0; k < 3; ++k) {
            const CVVertex& c = corners[t + std::size_t(k)];
            v[k] = {view.apply(c.position), FNormalize(turn.apply(c.normal)), c.uv1,
                    FromARGB(c.diffuse), FromARGB(c.specular)};
        }
        // The viewer is on the -z side, so a front face has negative z here: (0,0), (0,1), (1,0)
        // with y up gives -1 and is drawn. Additive parts skip this test and glow from both sides.
        const D3DXVECTOR3 face = FCross(v[1].at - v[0].at, v[2].at - v[0].at);
        if (!additive && face.z >= 0)
            continue; // a back face
        // Screen positions (y down) and the triangle's signed area there.
        float sx[3], sy[3];
        // The view origin lands in the image centre and y flips: in a 200 by 100 image, (10, 20)
        // becomes (110, 30).
        for (int k = 0; k < 3; ++k)
            sx[k] = float(width) / 2 + v[k].at.x, sy[k] = float(height) / 2 - v[k].at.y;
        const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        // Edge-on triangles cover no pixels, and the weights below divide by this area.
        if (std::fabs(area) < 1e-8f)
            continue;
        // Clamping the bounding box to the image keeps the pixel and depth indices in range; a
        // triangle wholly outside gives an empty loop.
        const int x0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int x1 = std::min(width - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int y0 = std::max(0, int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int y1 = std::min(height - 1, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                float w[3];
                for (int k = 0; k < 3; ++k) {
                    const int a = (k + 1) % 3, b = (k + 2) % 3;
                    // Each weight is the area opposite a corner over the whole area. Dividing by
                    // the signed area makes inside weights positive for either winding. For
                    // corners (0,0), (4,0), (0,4), the point (0.5, 0.5) gives 12/16, 2/16 and
                    // 2/16.
                    w[k] = ((sx[b] - sx[a]) * (py - sy[a]) - (px - sx[a]) * (sy[b] - sy[a])) / area;
                }
                if (w[0] < 0 || w[1] < 0 || w[2] < 0)
                    continue;
                const float z = w[0] * v[0].at.z + w[1] * v[1].at.z + w[2] * v[2].at.z;
                float& depth = depth_[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                // At equal depth the surface drawn first stays.
                if (z >= depth)
                    continue;
                auto mix = [&](auto member) {
                    return v[0].*member * w[0] + v[1].*member * w[1] + v[2].*member * w[2];
                };
                auto mix_colour = [&](CVColor CVRasterVertex::*member) {
                    const CVColor &a = v[0].*member, &b = v[1].*member, &c = v[2].*member;
                    return CVColor{a.r * w[0] + b.r * w[1] + c.r * w[2],
                                   a.g * w[0] + b.g * w[1] + c.g * w[2],
                                   a.b * w[0] + b.b * w[1] + c.b * w[2], 1};
                };
                const D3DXVECTOR2 uv = mix(&CVRasterVertex::uv);
                const CVColor paint = mix_colour(&CVRasterVertex::diffuse);
                const CVColor texel = texture ? Sample(*texture, uv.x, uv.y) : CVColor{1, 1, 1, 1};
                const CVColor base{paint.r * texel.r, paint.g * texel.g, paint.b * texel.b, 1};
                const CVColor old = image_.pixel(x, y);
                if (additive) {
                    // Raising alpha to the brightest channel keeps the glow visible where the
                    // background is transparent.
                    const float glow = std::max({base.r, base.g, base.b});
                    image_.set(x, y,
                               {std::min(1.0f, old.r + base.r), std::min(1.0f, old.g + base.g),
                                std::min(1.0f, old.b + base.b), std::max(old.a, glow)});
                    continue;
                }
                depth = z;
                // Blending unit normals shortens them, so the length is restored before lighting.
                const D3DXVECTOR3 n = FNormalize(mix(&CVRasterVertex::normal));
                const float diffuse = std::max(0.0f, FDot(n, to_light));
                const float shine = std::pow(std::max(0.0f, FDot(n, half)), light.shininess);
                // Zero where the surface faces the viewer and 1 at the silhouette; a dot product
                // of 0.5 gives 0.125.
                const float rim = std::pow(1 - std::max(0.0f, FDot(n, to_viewer)), 3.0f);
                const CVColor spec = mix_colour(&CVRasterVertex::specular);
                const float lit = light.ambient + diffuse;
                auto channel = [&](float b, float s, float l, float r) {
                    return std::min(1.0f, b * lit * l + s * shine * l + r * rim);
                };
                image_.set(x, y,
                           {channel(base.r, spec.r, light.colour.r, light.rim.r),
                            channel(base.g, spec.g, light.colour.g, light.rim.g),
                            channel(base.b, spec.b, light.colour.b, light.rim.b), 1});
            }
    }
}

// Ignores the view's translation, so the box can be used to work out that translation. Without any
// vertices both corners are zero.
void ViewBounds(const std::vector<CVMeshPartData>& parts, const CVXform& view, D3DXVECTOR3& lo,
                D3DXVECTOR3& hi) {
    CVXform turn = view;
    turn.t = {};
    bool first = true;
    for (const CVMeshPartData& part : parts)
        for (const CVVertex& v : part.vertices) {
            const D3DXVECTOR3 p = turn.apply(v.position);
            if (first)
                lo = hi = p, first = false;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    if (first)
        lo = hi = {};
}

// Averages blocks of factor by factor pixels. Rows and columns that do not fill a block are
// dropped, so a width of 7 at factor 2 becomes 3.
CVImage Downsample(const CVImage& image, int factor) {
    factor = std::max(1, factor);
    CVImage out(image.width() / factor, image.height() / factor);
    const float n = float(factor * factor);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const CVColor c = image.pixel(x * factor + i, y * factor + j);
                    // Colours are weighted by alpha so clear pixels do not darken edges: one
                    // opaque white pixel among three clear ones stays white, with alpha 0.25.
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            out.set(x, y, a > 0 ? CVColor{r / a, g / a, b / a, a / n} : CVColor{0, 0, 0, 0});
        }
    return out;
}
