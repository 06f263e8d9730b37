/*
 * Splits the whole text into one word list per line up front, then serves the lists in order
 * through a cursor. The value readers all go through next(), so each call uses up one line even
 * when it fails, and callers must ask in file order.
 */
#include "Halcyra/world/VBackdropText.h"

#include "Halcyra/kit/VMessageFields.h"

#include "Velox/core/VText.h"

CVLabelledLines::CVLabelledLines(const std::uint8_t* data, std::size_t size) {
    CVTextReader reader(data, size);
    std::string line;
    while (reader.read_line(line)) {
        std::vector<std::string> words;
        CVTokenizer tokens(line, " ", true);
        std::string word;
        while (tokens.next(word))
            if (!word.empty() && word != " ")
                words.push_back(word);
        // A line with nothing but its label leaves an empty list, which still counts as a line for
        // next().
        if (!words.empty())
            words.erase(words.begin());
        lines_.push_back(std::move(words));
        // The reader has counted the line feeds up to the end of this line.
        numbers_.push_back(reader.line_number());
    }
}

const std::vector<std::string>* CVLabelledLines::next() {
    if (next_ >= lines_.size())
        return nullptr;
    return &lines_[next_++];
}

int CVLabelledLines::line_number() const {
    return next_ == 0 ? 0 : numbers_[next_ - 1];
}

bool CVLabelledLines::read_floats(float* out, int count) {
    const std::vector<std::string>* words = next();
    // Too few words fail before anything is written; extra words are ignored. A bad number later
    // on leaves the earlier ones in out.
    if (!words || words->size() < static_cast<std::size_t>(count))
        return false;
    for (int i = 0; i < count; ++i)
        if (!VParseFloat((*words)[static_cast<std::size_t>(i)], out[i]))
            return false;
    return true;
}

bool CVLabelledLines::read_float(float& out) {
    return read_floats(&out, 1);
}

bool CVLabelledLines::read_vector(D3DXVECTOR3& out) {
    // Parsed into a local array, so a failure leaves out untouched.
    float v[3];
    if (!read_floats(v, 3))
        return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool CVLabelledLines::read_int(int& out) {
    const std::vector<std::string>* words = next();
    return words && !words->empty() && VParseInt(words->front(), out);
}

bool CVLabelledLines::read_word(std::string& out) {
    const std::vector<std::string>* words = next();
    if (!words || words->empty())
        return false;
    out = words->front();
    return true;
}
