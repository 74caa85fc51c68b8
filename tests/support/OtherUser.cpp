#include "tests/support/OtherUser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kilnmoor::test {

namespace fs = std::filesystem;

namespace {

// rwxr-xr-x: the folder and the copy, which the other user enters and runs.
constexpr fs::perms OPEN_TO_ALL = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
    | fs::perms::others_read | fs::perms::others_exec;

// Whether the user may run path: every folder on the way searchable, the
// file executable.
bool CanRun(const fs::path& path, uid_t nUser, gid_t nGroup)
{
    // The question asked by the user itself, in a child that has become it:
    // the answer then covers every rule the system applies (modes, ACLs,
    // mount options), not only the ones a check by hand would think of.
    const pid_t nChild = fork();
    if (nChild < 0)
        return false;
    if (nChild == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nGroup) != 0 || setuid(nUser) != 0)
            _exit(2);
        _exit(access(path.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int nStatus = 0;
    while (waitpid(nChild, &nStatus, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

} // namespace

CCopyForUser::CCopyForUser(const fs::path& program, uid_t nUser, gid_t nGroup)
{
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    std::string strTemplate = (temp / "kilnmoor-nobody-XXXXXX").string();
    if (error || mkdtemp(strTemplate.data()) == nullptr) {
        m_strWhyNot = "cannot make a folder in the temporary directory " + temp.string() + ": "
            + (error ? error.message() : std::strerror(errno));
        return;
    }
    m_folder = strTemplate;
    const fs::path copy = m_folder / program.filename();
    fs::permissions(m_folder, OPEN_TO_ALL, error);
    if (!error)
        fs::copy_file(program, copy, error);
    if (!error)
        fs::permissions(copy, OPEN_TO_ALL, error);
    if (error) {
        m_strWhyNot = "cannot copy " + program.string() + " to " + copy.string() + ": " + error.message();
        return;
    }
    if (!CanRun(copy, nUser, nGroup)) {
        m_strWhyNot = "the user " + std::to_string(nUser) + " cannot run " + copy.string()
            + ": it cannot reach the temporary directory (TMPDIR)";
        return;
    }
    m_program = copy;
}

CCopyForUser::~CCopyForUser()
{
    if (m_folder.empty())
        return;
    std::error_code error;
    fs::remove_all(m_folder, error);
}

} // namespace kilnmoor::test
