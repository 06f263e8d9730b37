// The single-instance guard holds its name per user: a second guard of the same
// user fails while the first lives, another user's (another runtime folder,
// another user id) does not.
#include "Velox/sys/VSystem.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets or unsets an environment variable for the scope, then restores it.
class CVEnvScope {
public:
    CVEnvScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CVEnvScope() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A name no running game or other test uses.
std::string UniqueName(const char* what) {
    return std::string("guard_test_") + what + "_" + std::to_string(getpid());
}

bool AbstractNameBound(const std::string& name) {
    std::ifstream table("/proc/net/unix");
    for (std::string line; std::getline(table, line);)
        if (line.size() > name.size() + 1 &&
            line.compare(line.size() - name.size() - 1, std::string::npos, "@" + name) == 0)
            return true;
    return false;
}

} // namespace

TEST(InstanceGuard, LockInTheRuntimeFolderHeldOncePerFolder) {
    CVTempDir mine, other;
    CVEnvScope runtime("XDG_RUNTIME_DIR", mine.path().c_str());
    const std::string name = UniqueName("lock");
    {
        CVInstanceGuard first(name.c_str());
        ASSERT_TRUE(first.acquired());
        EXPECT_TRUE(std::filesystem::exists(mine.path() / name));
        EXPECT_FALSE(AbstractNameBound(name + "." + std::to_string(getuid())));
        CVInstanceGuard second(name.c_str());
        EXPECT_FALSE(second.acquired());
        // Another login session (another user's runtime folder) is not concerned.
        CVEnvScope other_session("XDG_RUNTIME_DIR", other.path().c_str());
        CVInstanceGuard elsewhere(name.c_str());
        EXPECT_TRUE(elsewhere.acquired());
    }
    // The lock goes with its holder; the file left behind does not hold it.
    CVInstanceGuard again(name.c_str());
    EXPECT_TRUE(again.acquired());
}

TEST(InstanceGuard, WithoutRuntimeFolderTheAbstractNameCarriesTheUserId) {
    for (const char* runtime :
         {static_cast<const char*>(nullptr), "relative/folder", "/nonexistent-runtime-folder"}) {
        CVEnvScope scope("XDG_RUNTIME_DIR", runtime);
        const std::string name = UniqueName("socket");
        CVInstanceGuard first(name.c_str());
        ASSERT_TRUE(first.acquired()) << (runtime ? runtime : "unset");
        EXPECT_TRUE(AbstractNameBound(name + "." + std::to_string(getuid())));
        CVInstanceGuard second(name.c_str());
        EXPECT_FALSE(second.acquired()) << (runtime ? runtime : "unset");
    }
}

// Two people on one machine: as root, a child process that becomes another user
// takes the same name while this process holds it, and one of the same user
// does not (the case of a machine-wide name, where both failed).
TEST(InstanceGuard, AnotherUserOfTheMachineGetsItsOwn) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    CVEnvScope scope("XDG_RUNTIME_DIR", nullptr);
    const std::string name = UniqueName("users");
    CVInstanceGuard mine(name.c_str());
    ASSERT_TRUE(mine.acquired());
    auto acquired_as = [&](uid_t uid) {
        pid_t child = fork();
        if (child == 0) {
            if (uid != getuid() && (setgid(65534) != 0 || setuid(uid) != 0))
                _exit(2);
            CVInstanceGuard guard(name.c_str());
            _exit(guard.acquired() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(acquired_as(65534), 0) << "another user could not start";
    EXPECT_EQ(acquired_as(getuid()), 1) << "the same user started twice";
}
