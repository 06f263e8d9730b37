// The installed game's icon (build/icons, made by the forge's "icons" family):
// every size of the hicolor theme the desktop asks for, each a picture of its
// exact size on a transparent ground with the badge filling its middle.
#include "Velox/render/VTextureManager.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(Icons, EveryThemeSizeIsASquareBadgeOnATransparentGround) {
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        const fs::path file =
            fs::path(VELOX_BINARY_DIR) / "icons/hicolor" / (n + "x" + n) / "apps/halcyra.png";
        SCOPED_TRACE(file.string());
        const std::string bytes = ReadWholeFile(file);
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(VDecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                 rgba, width, height));
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        auto alpha = [&](int x, int y) { return rgba[(std::size_t(y) * size + x) * 4 + 3]; };
        for (const auto& [x, y] :
             {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(alpha(x, y), 0) << "corner " << x << ", " << y;
        for (int i = size / 4; i < size * 3 / 4; ++i)
            EXPECT_EQ(alpha(i, size / 2), 255) << "middle row, pixel " << i;
    }
}

} // namespace
