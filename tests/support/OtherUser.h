#pragma once

// For the tests that run a program as another user (nobody, or a user id of
// their own), who must be able to reach it: a build in a folder only its owner may enter,
// such as a checkout under /root, is out of that user's reach. Such a test
// runs a copy of the program from a folder of the temporary directory that
// the user can enter, or skips, saying why, where there is no such place.
// The modes of the folders the build is in are never changed.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace kilnmoor::test {

// The user the tests act as, with its group.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;

// A copy of a program that the user nUser (in the group nGroup) can run, in
// a folder of its own in the temporary directory, removed with the object.
class CCopyForUser {
public:
    explicit CCopyForUser(const std::filesystem::path& program, uid_t nUser = NOBODY, gid_t nGroup = NOGROUP);
    ~CCopyForUser();
    CCopyForUser(const CCopyForUser&) = delete;
    CCopyForUser& operator=(const CCopyForUser&) = delete;

    // The copy; empty when there is none.
    const std::filesystem::path& Path() const { return m_program; }
    // Why there is none, for the test to skip with.
    const std::string& WhyNot() const { return m_strWhyNot; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_program;
    std::string m_strWhyNot;
};

} // namespace kilnmoor::test
