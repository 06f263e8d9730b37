// The sixteen mission files of data/Velox/Missions, read line by line the way
// the mission controller reads them ("label:value", up to three blank-separated
// values, strictly in order, nothing skipped), with every value checked against
// the range the game gives it; and the planet each level defends, which the
// level's sky box must show where the mission puts the planet point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kData = std::string(VELOX_SOURCE_DIR) + "/data/Velox";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A number of the whole field (the game's atof would read "1x" as 1 and "x"
// as 0 without a word; the files should not rely on that).
bool Number(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

struct SMission {
    double planet[3] = {};
};

// Reads a mission text; every fault is appended to `problems` as one line.
class CVMissionReader {
public:
    CVMissionReader(const std::string& text, std::vector<std::string>& problems)
        : problems_(problems) {
        std::string line;
        std::istringstream in(text);
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines_.push_back(line);
        }
    }

    SMission read() {
        SMission m;
        std::vector<double> v = numbers("planet direction", 3);
        if (v.size() == 3) {
            for (int i = 0; i < 3; ++i)
                m.planet[i] = v[i];
            if (v[0] == 0 && v[1] == 0 && v[2] == 0)
                fail("the planet direction is zero");
        }
        v = numbers("starting weapons", 2);
        if (v.size() == 2 && !(IsInt(v[0]) && v[0] >= 0 && v[0] <= 10))
            fail("laser kind outside 0..9 (10: none)");
        if (v.size() == 2 && !(IsInt(v[1]) && v[1] >= -1 && v[1] <= 6))
            fail("rocket kind outside -1..6");
        v = numbers("field factor", 1);
        if (v.size() == 1 && !(v[0] > 0 && v[0] <= 5))
            fail("field factor outside (0, 5]");
        v = numbers("indicators", 2);
        if (v.size() == 2 && !(IsInt(v[0]) && IsInt(v[1])))
            fail("indicators are not whole numbers");
        numbers("heading", 3);
        v = numbers("meteor spread", 1);
        if (v.size() == 1 && !(v[0] >= 0 && v[0] <= 400))
            fail("meteor spread outside 0..400");
        v = numbers("drop chance", 1);
        if (v.size() == 1 && !(v[0] >= 0 && v[0] <= 1))
            fail("drop chance outside 0..1");
        read_bonuses();
        int waves = count("wave count", 1, 64);
        for (int w = 0; w < waves && !stopped_; ++w)
            read_wave();
        if (!stopped_ && next_ < lines_.size())
            fail("text after the last wave");
        return m;
    }

private:
    static bool IsInt(double v) { return v == std::floor(v); }

    void fail(const std::string& what) {
        problems_.push_back("line " + std::to_string(at_) + ": " + what);
    }

    // The value fields of the next line; stops the reading at a missing line.
    std::vector<std::string> fields(const std::string& what, std::string* label = nullptr) {
        if (stopped_)
            return {};
        if (next_ >= lines_.size()) {
            at_ = next_ + 1;
            fail("missing: " + what);
            stopped_ = true;
            return {};
        }
        const std::string& line = lines_[next_++];
        at_ = next_;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            fail("no \"label:value\" in \"" + line + "\" (" + what + ")");
            return {};
        }
        if (label)
            *label = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        std::size_t second = value.find(':');
        if (second != std::string::npos)
            value.resize(second);
        // Single blanks separate the values; any other blank would make an
        // empty field, which the game reads as 0.
        std::vector<std::string> out;
        std::size_t start = 0;
        for (;;) {
            std::size_t blank = value.find(' ', start);
            out.push_back(value.substr(start, blank - start));
            if (blank == std::string::npos)
                break;
            start = blank + 1;
        }
        return out;
    }

    std::vector<double> numbers(const std::string& what, std::size_t n) {
        std::vector<std::string> f = fields(what);
        if (stopped_)
            return {};
        std::vector<double> out;
        for (const std::string& text : f) {
            double d = 0;
            if (!Number(text, d)) {
                fail(what + ": \"" + text + "\" is not a number");
                return {};
            }
            out.push_back(d);
        }
        if (out.size() != n) {
            fail(what + ": " + std::to_string(out.size()) + " values, " + std::to_string(n) +
                 " expected");
            return {};
        }
        return out;
    }

    int count(const std::string& what, int low, int high) {
        std::vector<double> v = numbers(what, 1);
        if (v.size() != 1)
            return 0;
        if (!IsInt(v[0]) || v[0] < low || v[0] > high) {
            fail(what + " outside " + std::to_string(low) + ".." + std::to_string(high));
            return 0;
        }
        return static_cast<int>(v[0]);
    }

    void read_bonuses() {
        static const std::set<std::string> kNames = {
            "TimeDown", "TimeUp",  "Repair", "Field1", "Field2",   "Field3",    "Laser1", "Laser2",
            "Rocket1",  "Rocket2", "Rate",   "LifeUp", "LifeDown", "Targeting", "ForceUp"};
        int n = count("bonus count", 1, 15);
        std::set<std::string> seen;
        double sum = 0;
        for (int i = 0; i < n && !stopped_; ++i) {
            std::string name;
            std::vector<std::string> f = fields("bonus", &name);
            double chance = 0;
            if (stopped_ || f.size() != 1 || !Number(f[0], chance)) {
                fail("a bonus line is \"Name:chance\"");
                continue;
            }
            if (!kNames.count(name))
                fail("unknown bonus \"" + name + "\" (the game would take it as TimeDown)");
            if (!seen.insert(name).second)
                fail("bonus \"" + name + "\" given twice (the first chance would be lost)");
            if (chance < 0 || chance > 1)
                fail("bonus chance outside 0..1");
            sum += chance;
        }
        if (n > 0 && !stopped_ && std::fabs(sum - 1) > 1e-4)
            fail("bonus chances sum to " + std::to_string(sum) + ", not 1");
    }

    // Returns whether the group can hold a gun platform (fighter kind 12, also
    // drawn by a random kind -13).
    bool read_group(const std::string& ship, int kinds) {
        bool platform = false;
        int size = count(ship + " group size", 1, 64);
        for (int i = 0; i < size && !stopped_; ++i) {
            std::vector<double> v = numbers(ship + " kind", 1);
            if (v.size() == 1 && !(IsInt(v[0]) && v[0] >= -kinds && v[0] < kinds))
                fail(ship + " kind outside -" + std::to_string(kinds) + ".." +
                     std::to_string(kinds - 1));
            platform = platform || (v.size() == 1 && (v[0] == 12 || v[0] <= -13));
        }
        return platform;
    }

    void read_wave() {
        std::vector<double> v = numbers("flagship kind", 1);
        if (v.size() == 1 && !(IsInt(v[0]) && v[0] >= -4 && v[0] <= 3))
            fail("flagship kind outside -4..3");
        v = numbers("flagship position", 3);
        const double start =
            v.size() == 3 ? std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * 2.5 : 0;
        if (v.size() == 3 && start < 150)
            fail("flagship starts within 150 units of the player");
        v = numbers("start delay", 1);
        if (v.size() == 1 && v[0] < 0)
            fail("negative start delay");
        int groups = count("fighter group count", 0, 16);
        bool platform = false;
        for (int g = 0; g < groups && !stopped_; ++g)
            platform = read_group("fighter", 13) || platform;
        // A gun platform never moves from where its flagship launched it: one
        // launched beyond the lasers' zoomed reach (400) could never be killed
        // and the level would never end. The flagship only comes nearer.
        if (platform && start > 320)
            fail("a wave with gun platforms starts its flagship " + std::to_string(int(start)) +
                 " units out, beyond 320");
        groups = count("destroyer group count", 0, 16);
        for (int g = 0; g < groups && !stopped_; ++g)
            read_group("destroyer", 8);
    }

    std::vector<std::string> lines_;
    std::size_t next_ = 0, at_ = 0;
    bool stopped_ = false;
    std::vector<std::string>& problems_;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += "\n  " + l;
    return out;
}

std::string MissionProblems(const std::string& text, SMission* out = nullptr) {
    std::vector<std::string> problems;
    SMission m = CVMissionReader(text, problems).read();
    if (out)
        *out = m;
    return Joined(problems);
}

TEST(Missions, EveryLevelReadsWithValuesInRange) {
    for (int n = 1; n <= 16; ++n) {
        std::string path = kData + "/Missions/mission" + std::to_string(n) + ".txt";
        std::string text = ReadText(path);
        ASSERT_FALSE(text.empty()) << path << " is missing or empty";
        EXPECT_EQ(MissionProblems(text), "") << path;
    }
}

// The reader itself: each broken text must be caught, with the fault named.
TEST(Missions, ReaderCatchesBrokenFiles) {
    const std::string head = "planet:0 0 1\nweapons:0 -1\nfield:1\nindicators:1 1\n"
                             "heading:0 0 1\nmeteors:30\ndrop:0.3\n";
    const std::string bonus = "bonuses:2\nRepair:0.5\nLaser1:0.5\n";
    const std::string wave = "waves:1\nflagship:0\nposition:100 0 200\ndelay:2\n"
                             "fighter groups:1\nfighters:2\nkind:0\nkind:-12\n"
                             "destroyer groups:1\ndestroyers:1\nkind:7\n";
    ASSERT_EQ(MissionProblems(head + bonus + wave), "");
    const struct {
        std::string text, fault;
    } kCases[] = {
        {"planet:0 0 0\n" + head.substr(head.find('\n') + 1) + bonus + wave, "zero"},
        {"planet: 0 0 1\n" + head.substr(head.find('\n') + 1) + bonus + wave, "not a number"},
        {head.substr(0, head.find("drop")) + "drop:1.5\n" + bonus + wave, "drop chance"},
        {head + "bonuses:2\nRepair:0.5\nLaser1:0.4\n" + wave, "sum to"},
        {head + "bonuses:2\nRepair:0.5\nlaser1:0.5\n" + wave, "unknown bonus"},
        {head + "bonuses:2\nRepair:0.5\nRepair:0.5\n" + wave, "twice"},
        {head + bonus +
             "waves:1\nflagship:4\nposition:100 0 200\ndelay:2\n"
             "fighter groups:0\ndestroyer groups:0\n",
         "flagship kind"},
        {head + bonus +
             "waves:1\nflagship:0\nposition:100 0 200\ndelay:2\n"
             "fighter groups:1\nfighters:1\nkind:13\ndestroyer groups:0\n",
         "fighter kind"},
        {head + bonus +
             "waves:1\nflagship:0\nposition:100 0 200\ndelay:2\n"
             "fighter groups:0\ndestroyer groups:1\ndestroyers:1\nkind:-9\n",
         "destroyer kind"},
        {head + bonus +
             "waves:1\nflagship:0\nposition:100 0 200\ndelay:2\n"
             "fighter groups:1\nfighters:1\nkind:-13\ndestroyer groups:0\n",
         "gun platforms"},
        {head + bonus + wave.substr(0, wave.find("destroyer groups")), "missing"},
        {head + bonus + wave + "\n", "after the last wave"},
        {head + bonus + "\n" + wave, "label:value"},
        {head.substr(0, head.find("weapons")) + "weapons:0 7\n" + head.substr(head.find("field")) +
             bonus + wave,
         "rocket kind"},
    };
    for (const auto& c : kCases) {
        std::string problems = MissionProblems(c.text);
        EXPECT_NE(problems.find(c.fault), std::string::npos)
            << "expected \"" << c.fault << "\" for:\n"
            << c.text << "got:" << problems;
    }
}

// The sky box of level n shows the planet of mission n: a list B entry named
// planet*.adf (a sphere of radius 1 in model units) whose centre lies along the
// mission's planet direction with its near surface at the planet point, 410
// units from the player, and whose visible side stays inside the sky sphere
// (870 units), which lies inside the camera's far plane.
TEST(Missions, EachSkyBoxShowsItsMissionsPlanet) {
    for (int n = 1; n <= 16; ++n) {
        SMission mission;
        ASSERT_EQ(MissionProblems(
                      ReadText(kData + "/Missions/mission" + std::to_string(n) + ".txt"), &mission),
                  "");
        std::istringstream box(ReadText(kData + "/Skybox/skybox" + std::to_string(n) + ".txt"));
        std::vector<std::vector<std::string>> lines;
        for (std::string line; std::getline(box, line);) {
            // The shared text reader drops comment and blank lines.
            if (line.find("//") != std::string::npos ||
                line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string word; words >> word;)
                w.push_back(word);
            lines.push_back(w);
        }
        ASSERT_GT(lines.size(), 8u) << "skybox" << n;
        const double scale = std::atof(lines[0].at(1).c_str());
        // Skip list A (four lines an entry) to reach list B (six lines an entry).
        std::size_t at = 7;
        std::size_t list_a = static_cast<std::size_t>(std::max(0, std::atoi(lines[at][1].c_str())));
        at += 1 + 4 * list_a;
        ASSERT_LT(at, lines.size()) << "skybox" << n;
        int list_b = std::atoi(lines[at][1].c_str());
        int planets = 0;
        for (int i = 0; i < list_b; ++i) {
            std::size_t e = at + 1 + 6 * static_cast<std::size_t>(i);
            ASSERT_LT(e + 2, lines.size()) << "skybox" << n;
            if (lines[e].at(1).rfind("planet", 0) != 0)
                continue;
            ++planets;
            double c[3], len = 0, dir_len = 0, dot = 0;
            for (int k = 0; k < 3; ++k) {
                c[k] = std::atof(lines[e + 1].at(1 + k).c_str()) * scale;
                len += c[k] * c[k];
                dir_len += mission.planet[k] * mission.planet[k];
                dot += c[k] * mission.planet[k];
            }
            len = std::sqrt(len);
            dir_len = std::sqrt(dir_len);
            const double radius = std::atof(lines[e + 2].at(1).c_str()) * scale;
            EXPECT_GT(dot / (len * dir_len), std::cos(0.005))
                << "skybox" << n << ": the planet is not where mission" << n << " sends the enemy";
            EXPECT_NEAR(len - radius, 410, 2) << "skybox" << n << ": the planet point is not on "
                                              << "the planet's near surface";
            EXPECT_LT(std::sqrt(len * len - radius * radius), 870)
                << "skybox" << n << ": the planet's rim lies beyond the sky";
            EXPECT_GE(radius, 100) << "skybox" << n;
        }
        EXPECT_EQ(planets, 1) << "skybox" << n << " should hold one planet";
    }
}

} // namespace
