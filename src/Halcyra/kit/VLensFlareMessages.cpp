/*
 * Turns lens flare data into comma-separated mailbox text and back. The parsers check the command
 * name, the field count and each number before they write any output, so a refused message leaves
 * the caller's values as they were.
 */
#include "Halcyra/kit/VLensFlareMessages.h"

#include "Halcyra/kit/VMessageFields.h"

#include <string>
#include <vector>

void VSendLensFlarePosition(int x, int y) {
    g_commands.sendf(kLensFlareMailbox, "position", 1, "%d,%d", x, y);
}

void VSendLensFlareCheck(const CVLensFlareCheck& c) {
    g_commands.sendf(kLensFlareMailbox, "check", 0, "%f,%f,%f,%f,%f,%f,%f", c.eye.x, c.eye.y,
                     c.eye.z, c.direction.x, c.direction.y, c.direction.z, c.distance);
}

void VSendLensFlareHidden() {
    g_commands.send(kLensFlareMailbox, "inactive", "", 1);
}

Status VParseLensFlareCheck(const CVCommand& message, CVLensFlareCheck& check) {
    const std::vector<std::string> fields = SplitArguments(message.arguments);
    float v[7];
    // VParseFloatFields accepts a longer list, so the exact count is what refuses an eighth field.
    if (message.command != "check" || fields.size() != 7 || !VParseFloatFields(fields, 0, v, 7))
        return E_INVALIDARG;
    check.eye = {v[0], v[1], v[2]};
    check.direction = {v[3], v[4], v[5]};
    check.distance = v[6];
    return S_OK;
}

Status VParseLensFlarePosition(const CVCommand& message, int& x, int& y) {
    const std::vector<std::string> fields = SplitArguments(message.arguments);
    // Parsed into locals first: "12,abc" fails on its second field and must not leave x at 12.
    int px = 0, py = 0;
    if (message.command != "position" || fields.size() != 2 || !VParseInt(fields[0], px) ||
        !VParseInt(fields[1], py))
        return E_INVALIDARG;
    x = px;
    y = py;
    return S_OK;
}
