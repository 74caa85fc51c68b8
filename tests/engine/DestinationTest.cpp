// Where a render writes and what it leaves: links, modes, owners, ACLs and
// security labels, destinations that can be written but not replaced, pipes,
// sizes that do not fit, paths in Japanese, and the reason a failure gives.
//
// Cases that need another user or a mount run only as root, in a child that
// gives up root; elsewhere they are skipped with the reason. ACLs are tried
// where the file system takes them: the test's folder, else /dev/shm.

#include "engine/Effect.h"
#include "engine/PathLength.h"
#include "engine/WaveFile.h"
#include "engine/Texts.h"
#include "tests/support/CliRunner.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace kilnmoor::test;
namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

// Counts its calls, so a test can tell that nothing was rendered.
class CCounter : public CEffect {
public:
    uint32_t Prepare() override
    {
        ++m_nPrepared;
        return 0;
    }
    void ProcessSample() override {}
    int m_nPrepared = 0;
};

std::vector<int32_t> Ramp(size_t nCount)
{
    std::vector<int32_t> samples(nCount);
    for (size_t i = 0; i < nCount; ++i)
        samples[i] = static_cast<int32_t>(i * 77 % 30000) - 15000;
    return samples;
}

struct stat StatOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

// An extended attribute of a file, or nullopt where it has none.
std::optional<std::string> Attribute(const fs::path& path, const char* pszName)
{
    char aValue[4096];
    const ssize_t nSize = lgetxattr(path.c_str(), pszName, aValue, sizeof aValue);
    return nSize < 0 ? std::nullopt : std::optional<std::string>(std::string(aValue, static_cast<size_t>(nSize)));
}

bool Shell(const std::string& strCommand)
{
    return std::system(strCommand.c_str()) == 0;
}

// What says who may open a file, as a test compares it.
struct CPermissions {
    mode_t nMode;
    uid_t nOwner;
    gid_t nGroup;
    std::optional<std::string> acl;
    std::optional<std::string> selinux;
    std::optional<std::string> smack;

    bool operator==(const CPermissions&) const = default;
};

// An ACL as getfacl -cn writes it, on one line: "user::rw-,user:65534:rw-,...".
std::string AclText(const std::string& strAcl)
{
    std::string strText;
    for (size_t nAt = 4; nAt + 8 <= strAcl.size(); nAt += 8) {
        const auto byte = [&](size_t n) { return static_cast<unsigned>(static_cast<unsigned char>(strAcl[nAt + n])); };
        const unsigned nTag = byte(0) | byte(1) << 8;
        const unsigned nPerm = byte(2);
        const unsigned nId = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
        const bool bNamed = nTag == 0x02 || nTag == 0x08;
        strText += std::string(strText.empty() ? "" : ",")
            + (nTag <= 0x02 ? "user" : nTag <= 0x08 ? "group" : nTag == 0x10 ? "mask" : "other") + ":"
            + (bNamed ? std::to_string(nId) : "") + ":" + ((nPerm & 4) != 0 ? "r" : "-") + ((nPerm & 2) != 0 ? "w" : "-")
            + ((nPerm & 1) != 0 ? "x" : "-");
    }
    return strText;
}

std::ostream& operator<<(std::ostream& out, const CPermissions& permissions)
{
    return out << std::oct << permissions.nMode << std::dec << " " << permissions.nOwner << ":" << permissions.nGroup
               << (permissions.acl ? " " + AclText(*permissions.acl) : "")
               << (permissions.selinux ? " labelled " + *permissions.selinux : "")
               << (permissions.smack ? " labelled " + *permissions.smack : "");
}

CPermissions PermissionsOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return {status.st_mode & 07777, status.st_uid, status.st_gid, Attribute(path, "system.posix_acl_access"),
            Attribute(path, "security.selinux"), Attribute(path, "security.SMACK64")};
}

// A folder whose file system takes ACLs: the test's own, else one made in
// /dev/shm (a tmpfs) and removed with this object; empty where neither does.
class CAclFolder {
public:
    explicit CAclFolder(const fs::path& preferred)
    {
        for (const fs::path& candidate : {preferred / "acl", fs::path("/dev/shm/kilnmoor-acl-" + std::to_string(getpid()))}) {
            std::error_code error;
            fs::create_directory(candidate, error);
            if (!error && Shell("setfacl -m u:nobody:r " + Quoted(candidate.string()) + " 2>/dev/null")) {
                m_path = candidate;
                return;
            }
            fs::remove_all(candidate, error);
        }
    }
    ~CAclFolder()
    {
        std::error_code error;
        if (!m_path.empty() && m_path.parent_path() == "/dev/shm")
            fs::remove_all(m_path, error);
    }
    CAclFolder(const CAclFolder&) = delete;
    CAclFolder& operator=(const CAclFolder&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Records, as the render starts, the mode of each hidden file in a folder.
class CHiddenFileWatcher : public CEffect {
public:
    uint32_t Prepare() override
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder)) {
            if (entry.path().filename().string().front() == '.')
                m_hiddenModes.push_back(StatOf(entry.path()).st_mode & 07777);
        }
        return 0;
    }
    void ProcessSample() override {}

    fs::path m_folder;
    std::vector<mode_t> m_hiddenModes;
};

// Runs render() in a child that is the user nobody; returns its result.
int RenderAsNobody(const std::function<int32_t()>& render)
{
    const pid_t nChild = fork();
    if (nChild == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
            _exit(254);
        _exit(render() & 0xFF);
    }
    int nStatus = 0;
    waitpid(nChild, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

class DestinationTest : public ::testing::Test {
protected:
    DestinationTest()
    {
        chmod(m_dir.Path().c_str(), 0755);
        WriteFile(m_source, m_wave);
    }

    int32_t Render(const fs::path& dest) { return m_effect.ProcessFile(m_source.string(), dest.string(), m_messages); }

    // The destination holds the render of the source.
    void ExpectRendered(const fs::path& dest) { EXPECT_EQ(ReadFile(dest), m_wave) << dest; }

    CTempDir m_dir;
    fs::path m_source = m_dir / "in.wav";
    Bytes m_wave = PcmWav(Ramp(60000), 2);
    CCounter m_effect;
    CMessageRecorder m_messages;
};

} // namespace

TEST_F(DestinationTest, ALinkIsFollowedAndStaysALink)
{
    const fs::path elsewhere = m_dir / "elsewhere";
    fs::create_directory(elsewhere);
    struct Case {
        const char* pszName;
        fs::path target;
        bool bTargetExists;
    };
    const Case aCases[] = {
        {"link to a file in another folder", elsewhere / "take.wav", true},
        {"link to a relative target", m_dir / "near.wav", true},
        {"dangling link", elsewhere / "new.wav", false},
    };
    for (const Case& c : aCases) {
        const fs::path link = m_dir / "link.wav";
        fs::remove(link);
        if (c.bTargetExists)
            WriteFile(c.target, {'o', 'l', 'd'});
        if (c.target.parent_path() == m_dir.Path())
            fs::create_symlink(c.target.filename(), link);
        else
            fs::create_symlink(c.target, link);
        EXPECT_EQ(Render(link), 0) << c.pszName;
        EXPECT_TRUE(fs::is_symlink(link)) << c.pszName;
        ExpectRendered(c.target);
        fs::remove(c.target);
    }
    // The hidden file was beside the target, and has gone.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(DestinationTest, AReplacedFileKeepsItsModeAndOwner)
{
    const fs::path dest = m_dir / "out.wav";
    for (const mode_t nMode : {mode_t{0600}, mode_t{0640}, mode_t{04755}, mode_t{0444}}) {
        if (nMode == 0444 && geteuid() != 0)
            continue; // refused, below
        WriteFile(dest, {'o', 'l', 'd'});
        chmod(dest.c_str(), nMode);
        const bool bRoot = geteuid() == 0;
        if (bRoot) {
            ASSERT_EQ(chown(dest.c_str(), NOBODY, NOBODY), 0);
            chmod(dest.c_str(), nMode); // giving the file away cleared its set-user-id bit
        }
        EXPECT_EQ(Render(dest), 0);
        ExpectRendered(dest);
        const struct stat status = StatOf(dest);
        EXPECT_EQ(status.st_mode & 07777, nMode) << std::oct << nMode;
        if (bRoot) {
            EXPECT_EQ(status.st_uid, NOBODY);
            EXPECT_EQ(status.st_gid, NOBODY);
        }
        fs::remove(dest);
    }
    // A new file takes the mode that files are made with.
    const mode_t nMask = umask(022);
    EXPECT_EQ(Render(dest), 0);
    EXPECT_EQ(StatOf(dest).st_mode & 07777, 0644u);
    umask(nMask);
}

TEST_F(DestinationTest, AReplacedFileKeepsItsAclAndSecurityLabel)
{
    const CAclFolder folder(m_dir.Path());
    if (folder.Path().empty())
        GTEST_SKIP() << "no file system here takes ACLs (neither " << m_dir.Path() << " nor /dev/shm)";
    const bool bRoot = geteuid() == 0;
    // The hidden file inherits the folder's default ACL, which a file that
    // had no ACL must not gain.
    ASSERT_TRUE(Shell("setfacl -d -m u:nobody:rwx,g::rwx,o::rwx " + Quoted(folder.Path().string())));
    struct Case {
        const char* pszName;
        mode_t nMode;
        const char* pszAcl; // for setfacl -m, or nullptr
        bool bLabel;        // a security label, which only root may set
    };
    const Case aCases[] = {
        // The group class bits are the mask: the owning group may not read
        // the file, though the mode says rw for the group.
        {"a user may write what the group may not read", 0640, "u:nobody:rw,g::---,m::rw", false},
        {"a group by name", 0600, "g:daemon:r", false},
        {"no ACL, in a folder with a default one", 0640, nullptr, false},
        {"a security label", 0644, nullptr, true},
    };
    const fs::path dest = folder.Path() / "take.wav";
    for (const Case& c : aCases) {
        if (c.bLabel && !bRoot)
            continue;
        WriteFile(dest, {'o', 'l', 'd'});
        chmod(dest.c_str(), c.nMode);
        if (bRoot) {
            ASSERT_EQ(chown(dest.c_str(), NOBODY, getgrnam("daemon")->gr_gid), 0);
        }
        const std::string strAcl = c.pszAcl != nullptr ? std::string(" -m ") + c.pszAcl : std::string();
        ASSERT_TRUE(Shell("setfacl -b" + strAcl + " " + Quoted(dest.string())));
        if (c.bLabel && !Shell("setfattr -n security.selinux -v system_u:object_r:audio_t:s0 " + Quoted(dest.string())))
            continue; // a security module in force that knows no such label
        const CPermissions before = PermissionsOf(dest);
        EXPECT_EQ(before.acl.has_value(), c.pszAcl != nullptr) << c.pszName;
        EXPECT_EQ(Render(dest), 0) << c.pszName;
        ExpectRendered(dest);
        EXPECT_EQ(PermissionsOf(dest), before) << c.pszName;
        fs::remove(dest);
    }
}

TEST_F(DestinationTest, AFileThatCannotCarryItsPermissionsIsWrittenOver)
{
    // Where the new file could not be given everything that says who may
    // open the old one, the old one is written over and keeps it all: a
    // file of root's in a folder where nobody may replace it, which nobody
    // cannot give to root; a Smack label, which only root may set.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const fs::path openFolder = m_dir / "open";
    const fs::path ownFolder = m_dir / "own";
    fs::create_directory(openFolder);
    fs::create_directory(ownFolder);
    chmod(openFolder.c_str(), 0777);
    ASSERT_EQ(chown(ownFolder.c_str(), NOBODY, NOBODY), 0);
    chmod(m_source.c_str(), 0644);
    struct Case {
        fs::path dest;
        uid_t nOwner;
        const char* pszLabel;
    };
    const Case aCases[] = {
        {openFolder / "roots.wav", 0, nullptr},
        {ownFolder / "labelled.wav", NOBODY, "Audio"},
    };
    for (const Case& c : aCases) {
        WriteFile(c.dest, {'o', 'l', 'd'});
        chmod(c.dest.c_str(), 0666);
        ASSERT_EQ(chown(c.dest.c_str(), c.nOwner, c.nOwner), 0);
        if (c.pszLabel != nullptr
            && !Shell("setfattr -n security.SMACK64 -v " + std::string(c.pszLabel) + " " + Quoted(c.dest.string())))
            continue; // Smack in force, with rules that refuse the label
        const CPermissions before = PermissionsOf(c.dest);
        const ino_t nInode = StatOf(c.dest).st_ino;
        EXPECT_EQ(RenderAsNobody([&] { return Render(c.dest); }), 0) << c.dest;
        ExpectRendered(c.dest);
        EXPECT_EQ(StatOf(c.dest).st_ino, nInode) << c.dest;
        EXPECT_EQ(PermissionsOf(c.dest), before) << c.dest;
        EXPECT_EQ(std::distance(fs::directory_iterator(c.dest.parent_path()), fs::directory_iterator()), 1);
    }
}

TEST_F(DestinationTest, ANewFileGetsWhatItsFolderGivesNewFiles)
{
    // What open(..., 0666) gives a file beside it, under the same umask: the
    // umask where the folder has no default ACL, the default ACL where it
    // has one, with its users kept and the umask of no account. Until then
    // the hidden file is its owner's alone.
    const CAclFolder folder(m_dir.Path());
    if (folder.Path().empty())
        GTEST_SKIP() << "no file system here takes ACLs (neither " << m_dir.Path() << " nor /dev/shm)";
    struct Case {
        const char* pszDefaultAcl; // for setfacl -d -m, or nullptr
        mode_t nUmask;
    };
    const Case aCases[] = {
        {nullptr, 022},
        {nullptr, 077},
        {"u:nobody:rw,g::rw,o::-", 022},
        {"u:nobody:rw,g::rw,o::-", 077},
        {"u::rwx,g::r,o::r", 077}, // no users by name: a mode, without the umask
    };
    int nCase = 0;
    for (const Case& c : aCases) {
        const fs::path sub = folder.Path() / std::to_string(nCase++);
        fs::create_directory(sub);
        if (c.pszDefaultAcl != nullptr) {
            ASSERT_TRUE(Shell("setfacl -d -m " + std::string(c.pszDefaultAcl) + " " + Quoted(sub.string())));
        }
        CHiddenFileWatcher watcher;
        watcher.m_folder = sub;
        const mode_t nMask = umask(c.nUmask);
        const int32_t nResult = watcher.ProcessFile(m_source.string(), (sub / "new.wav").string(), m_messages);
        const int nFd = open((sub / "touched").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        umask(nMask);
        ASSERT_GE(nFd, 0);
        close(nFd);
        const std::string strCase = (c.pszDefaultAcl != nullptr ? c.pszDefaultAcl : "no default ACL")
            + std::string(", umask 0") + std::to_string(c.nUmask / 8) + std::to_string(c.nUmask % 8);
        EXPECT_EQ(nResult, 0) << strCase;
        ExpectRendered(sub / "new.wav");
        EXPECT_EQ(PermissionsOf(sub / "new.wav"), PermissionsOf(sub / "touched")) << strCase;
        // The group class (the mask where there is an ACL) and others had nothing.
        ASSERT_EQ(watcher.m_hiddenModes.size(), 1u) << strCase;
        EXPECT_EQ(watcher.m_hiddenModes[0] & 077, 0u) << strCase << ": " << std::oct << watcher.m_hiddenModes[0];
    }
}

TEST_F(DestinationTest, WhatTheUserMayNotWriteIsRefusedBeforeRendering)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const fs::path readOnly = m_dir / "readonly.wav";
    const fs::path closedFolder = m_dir / "closed";
    fs::create_directory(closedFolder);
    chmod(closedFolder.c_str(), 0555);
    WriteFile(readOnly, {'o', 'l', 'd'});
    chmod(readOnly.c_str(), 0444);
    for (const fs::path& dest : {readOnly, closedFolder / "new.wav", m_dir / "missing" / "new.wav"}) {
        const int nResult = RenderAsNobody([&] {
            const int32_t nRender = Render(dest);
            // Nothing was rendered: the effect was never set up.
            return m_effect.m_nPrepared == 0 ? nRender - 1000 : 100;
        });
        EXPECT_EQ(nResult, 1) << dest; // 1001
    }
    EXPECT_EQ(ReadFile(readOnly), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(fs::is_empty(closedFolder));
}

TEST_F(DestinationTest, AFileThatCanBeWrittenButNotReplacedIsWrittenOver)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user and to mount";
    // A writable file in a folder the user cannot write; one of root's in a
    // sticky folder; a file with another mounted over it.
    const fs::path closedFolder = m_dir / "closed";
    const fs::path stickyFolder = m_dir / "sticky";
    fs::create_directory(closedFolder);
    fs::create_directory(stickyFolder);
    chmod(closedFolder.c_str(), 0555);
    chmod(stickyFolder.c_str(), 01777);
    const fs::path inClosed = closedFolder / "out.wav";
    const fs::path inSticky = stickyFolder / "out.wav";
    const fs::path mounted = m_dir / "mounted.wav";
    const fs::path mountedOver = m_dir / "under.wav";
    for (const fs::path& dest : {inClosed, inSticky, mounted, mountedOver}) {
        WriteFile(dest, {'o', 'l', 'd'});
        chmod(dest.c_str(), 0666);
    }
    chmod(m_source.c_str(), 0644);
    for (const fs::path& dest : {inClosed, inSticky}) {
        const ino_t nInode = StatOf(dest).st_ino;
        EXPECT_EQ(RenderAsNobody([&] { return Render(dest); }), 0) << dest;
        ExpectRendered(dest);
        EXPECT_EQ(StatOf(dest).st_ino, nInode) << dest;
    }
    if (mount(mountedOver.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a file here: " << std::strerror(errno);
    EXPECT_EQ(Render(mounted), 0);
    ExpectRendered(mounted);
    umount(mounted.c_str());
    ExpectRendered(mountedOver);
    EXPECT_EQ(ReadFile(mounted), (Bytes{'o', 'l', 'd'}));
}

TEST_F(DestinationTest, ACopyOverThatFailsPartWaySaysTheFileIsDamaged)
{
    // The third block of the copy fails, as a failing disk would: the file
    // is cut where the copy stopped, nothing stays reserved beyond that, and
    // the message says plainly what happened to it.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    if (std::system("command -v strace >/dev/null") != 0)
        GTEST_SKIP() << "strace is not installed";
    const fs::path closedFolder = m_dir / "closed";
    fs::create_directory(closedFolder);
    fs::create_directory(m_dir / "tmp");
    chmod(closedFolder.c_str(), 0755);
    chmod((m_dir / "tmp").c_str(), 01777);
    WriteFile(m_source, PcmWav(Ramp(600000), 2));
    chmod(m_source.c_str(), 0644);
    const fs::path dest = closedFolder / "out.wav";
    WriteFile(dest, {'o', 'l', 'd'});
    ASSERT_EQ(chown(dest.c_str(), NOBODY, NOBODY), 0);
    const std::string strCommand = "cd '" + m_dir.Path().string() + "' && TMPDIR=tmp LANG=C ASAN_OPTIONS=detect_leaks=0"
        " strace -f -qq -o /dev/null -u nobody -e trace=pwrite64 -e inject=pwrite64:error=EIO:when=3"
        " '" KILNMOOR_CLI "' render in.wav closed/out.wav --effect wavefold --quiet 2> err.txt";
    EXPECT_EQ(WEXITSTATUS(std::system(strCommand.c_str())), 1);
    const Bytes err = ReadFile(m_dir / "err.txt");
    const std::string strSize = std::to_string(44 + 600000 * 2);
    EXPECT_NE(std::string(err.begin(), err.end())
                  .find("closed/out.wav: Input/output error; it is damaged now: only the first 262144 of the new file's "
                        + strSize + " bytes were written over it\n"),
              std::string::npos)
        << std::string(err.begin(), err.end());
    const struct stat status = StatOf(dest);
    EXPECT_EQ(status.st_size, 262144);
    EXPECT_LE(status.st_blocks * 512, 262144 + 65536);
    // Wave folding at its starting sliders passes the sound through.
    const Bytes rendered = PcmWav(Ramp(600000), 2);
    EXPECT_EQ(ReadFile(dest), Bytes(rendered.begin(), rendered.begin() + 262144));
    EXPECT_TRUE(fs::is_empty(m_dir / "tmp"));
}

TEST_F(DestinationTest, AFailureOfTheTemporaryFolderNamesIt)
{
    // A file nobody may write but not replace is rendered in $TMPDIR: where
    // that folder fails, the message names it and its reason, and the
    // destination, which is there and fine, is left as it was.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user and to mount";
    const fs::path closedFolder = m_dir / "closed";
    const fs::path readOnly = m_dir / "readonly";
    const fs::path full = m_dir / "full";
    for (const fs::path& folder : {closedFolder, readOnly, full})
        fs::create_directory(folder);
    chmod(readOnly.c_str(), 0555);
    const bool bMounted = mount("kilnmoor-test", full.c_str(), "tmpfs", 0, "size=16k,mode=1777") == 0;
    const std::unique_ptr<const char, int (*)(const char*)> unmount(bMounted ? full.c_str() : nullptr, umount);
    WriteFile(m_source, PcmWav(Ramp(200000), 2)); // 400 kB, more than the small folder holds
    chmod(m_source.c_str(), 0644);
    const fs::path dest = closedFolder / "out.wav";
    WriteFile(dest, {'o', 'l', 'd'});
    chmod(dest.c_str(), 0666);
    chmod(closedFolder.c_str(), 0555);
    struct Case {
        fs::path temporary;
        const char* pszReason;
    };
    const Case aCases[] = {
        {m_dir / "missing", "No such file or directory"},
        {readOnly, "Permission denied"},
        {full, "No space left on device"},
    };
    for (const Case& c : aCases) {
        if (c.temporary == full && !bMounted)
            continue; // no small file system to fill here
        const CCliRun run = RunShell("TMPDIR=" + Quoted(c.temporary.string())
                                         + " setpriv --reuid=nobody --regid=nogroup --clear-groups"
                                           " \"$CLI\" render in.wav closed/out.wav --effect lofi --quiet",
                                     m_dir.Path());
        EXPECT_EQ(run.nStatus, 1) << c.temporary;
        const std::string strLine =
            "closed/out.wav: the temporary folder " + c.temporary.string() + ": " + c.pszReason + "\n";
        EXPECT_NE(run.strErr.find(strLine), std::string::npos) << run.strErr;
        EXPECT_EQ(ReadFile(dest), (Bytes{'o', 'l', 'd'}));
    }
    // Nothing is left behind in the full one.
    EXPECT_TRUE(fs::is_empty(full));
}

TEST_F(DestinationTest, APipeGetsAWholeStreamInOnePass)
{
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Bytes received;
    std::thread reader([&] { received = ReadFile(fifo); });
    EXPECT_EQ(Render(fifo), 0);
    reader.join();
    EXPECT_EQ(received, m_wave);
    EXPECT_TRUE(m_messages.m_messages.empty());

    // And a source that is a pipe, with chunks to read past.
    const Bytes chunky = RiffWave({Chunk("LIST", Bytes(300001, 'l')), Chunk("fmt ", FormatBlock(2, 44100, 16)),
                                   Chunk("LIST", Bytes(5, 'l')), Chunk("data", SampleBytes(Ramp(60000), 16))});
    std::thread writer([&] { WriteFile(fifo, chunky); });
    EXPECT_EQ(m_effect.ProcessFile(fifo.string(), (m_dir / "out.wav").string(), m_messages), 0);
    writer.join();
    ExpectRendered(m_dir / "out.wav");
}

TEST_F(DestinationTest, DataTooLargeForTheOutputsSizeIsRefused)
{
    // The data size decides, and the file needs not be that long: but for a
    // placeholder, which a file saved from a pipe keeps, and which stands
    // for what the file holds when it runs past its end.
    const fs::path dest = m_dir / "out.wav";
    struct Case {
        uint16_t nBits;
        uint32_t nSize;
        uint64_t nFileLength; // grown to this, sparse; 0 for as written
        int32_t nResult;
    };
    constexpr uint64_t OVER_4_GIB = (4ull << 30) + 4096;
    const Case aCases[] = {{16, 0xFFFFFFDAu, 0, ERROR_OPEN_SOURCE}, {16, 0xFFFFFFDCu, 0, ERROR_DATA_TOO_LARGE},
                           {8, 0xFFFFFFD9u, 0, ERROR_OPEN_SOURCE},  {8, 0xFFFFFFDBu, 0, ERROR_DATA_TOO_LARGE},
                           {16, 0xFFFFFFFFu, OVER_4_GIB, ERROR_DATA_TOO_LARGE},
                           {16, 0xFFFFFFFFu, 0, 0}, {8, STREAM_DATA_MARK, 0, 0}};
    for (const Case& c : aCases) {
        WriteFile(dest, {'o', 'l', 'd'});
        WriteFile(m_source, RiffWave({Chunk("fmt ", FormatBlock(1, 8000, c.nBits)), Chunk("data", Bytes(10), c.nSize)}));
        if (c.nFileLength != 0 && truncate(m_source.c_str(), static_cast<off_t>(c.nFileLength)) != 0)
            GTEST_SKIP() << "cannot make a sparse file of 4 GiB here: " << std::strerror(errno);
        m_messages.m_messages.clear();
        EXPECT_EQ(Render(dest), c.nResult) << std::hex << c.nSize;
        EXPECT_EQ(m_messages.m_messages.size(), c.nResult == 0 ? 0u : 1u);
        // The effect passes the bytes through.
        const Bytes expected = c.nResult == 0 ? RiffWave({Chunk("fmt ", FormatBlock(1, 8000, c.nBits)), Chunk("data", Bytes(10))})
                                              : Bytes{'o', 'l', 'd'};
        EXPECT_EQ(ReadFile(dest), expected) << std::hex << c.nSize;
    }
    EXPECT_EQ(m_effect.m_nPrepared, 4);
}

TEST_F(DestinationTest, ANameThatFitsGetsAHiddenFileThatFits)
{
    // Half-width katakana: three bytes each on the disk, one each by the
    // path rule, so names of up to 255 bytes pass it.
    const std::string strFolder = m_dir.Path().string() + "/";
    if (strFolder.size() + 85 > 127)
        GTEST_SKIP() << "the temporary folder's path is too long to build the names in";
    for (const size_t nCharacters : {81, 82, 84, 85}) {
        std::string strName;
        for (size_t i = 0; i < nCharacters; ++i)
            strName += "ｱ";
        const fs::path dest = strFolder + strName;
        // Made, then replaced.
        for (int nTime = 0; nTime < 2; ++nTime) {
            EXPECT_EQ(Render(dest), 0) << strName.size() << " bytes";
            ExpectRendered(dest);
        }
        fs::remove(dest);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
}

TEST(CodePageLength, CountsAsTheJapaneseCodePageDoes)
{
    struct Case {
        const char* pszPath;
        size_t nLength;
    };
    const Case aCases[] = {
        {"take2.wav", 9},
        {"ﾃｲｸ2.wav", 8},                // half-width katakana: one byte each
        {"テイク2.wav", 11},             // full-width: two
        {"/home/ライブ録音/テイク2.wav", 28},
        {"ｶﾞ", 2},
        {"🎸.wav", 8},                  // not in the code page: its UTF-8 bytes
        {"\xFF" "a", 2},                // not UTF-8 either: byte by byte
        // Decomposed, as macOS names files: counted as the composed
        // characters, which the code page holds or, for ゔ, does not.
        {"\u30AB\u3099\u30D8\u309A\u3046\u3099.wav", 11}, // ガペゔ.wav
        {"\u0415\u0308\u30A6\u3099", 4},                  // Ёヴ
        {"\u30AB\u3099\u3099", 5},   // a second mark has nothing left to compose with
        {"\u3099\u30AB", 5},          // nor a mark before its base
        {"\uFF76\u3099", 4},          // half-width kana compose with no mark
        {"e\u0301", 3},                // an accent outside the code page stays as written
        {"\xE3\x82\u3099", 5},       // nor does a cut sequence
    };
    for (const Case& c : aCases)
        EXPECT_EQ(CodePageLength(c.pszPath), c.nLength) << c.pszPath;
}

TEST_F(DestinationTest, PathsAreMeasuredInTheJapaneseCodePage)
{
    // 127 counted characters pass and 128 do not, whether they take one
    // byte each in UTF-8 or three.
    const std::string strFolder = m_dir.Path().string() + "/";
    const auto repeated = [](const char* pszText, size_t nCount) {
        std::string strName;
        for (size_t i = 0; i < nCount; ++i)
            strName += pszText;
        return strName;
    };
    const auto kanji = [&](size_t nCount) { return repeated("録", nCount); };
    struct Case {
        std::string strName;
        int32_t nResult;
    };
    const size_t nRoom = 127 - strFolder.size();
    const Case aCases[] = {
        {std::string(nRoom, 'a'), 0},
        {std::string(nRoom + 1, 'a'), ERROR_PATH_TOO_LONG},
        {kanji((nRoom - 1) / 2) + std::string(nRoom % 2 == 0 ? 2 : 1, 'a'), 0},
        {kanji((nRoom - 1) / 2) + std::string(nRoom % 2 == 0 ? 3 : 2, 'a'), ERROR_PATH_TOO_LONG},
        // ガ as macOS writes it, カ and a combining mark: six bytes in UTF-8,
        // two as the code page holds it composed.
        {repeated("\u30AB\u3099", 30) + ".wav", 0},
    };
    for (const Case& c : aCases) {
        const std::string strDest = strFolder + c.strName;
        EXPECT_EQ(Render(strDest), c.nResult) << CodePageLength(strDest);
        EXPECT_EQ(fs::exists(strDest), c.nResult == 0);
    }
}

TEST_F(DestinationTest, FailuresNameTheFileAndTheReason)
{
    WriteFile(m_dir / "nodata.wav", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 16))}));
    // What only the render finds: samples that end early, no channels, a size
    // no WAV file holds.
    Bytes cut = PcmWav(Ramp(100));
    cut.resize(cut.size() - 51);
    WriteFile(m_dir / "cut.wav", cut);
    WriteFile(m_dir / "nochannels.wav", RiffWave({Chunk("fmt ", FormatBlock(0, 8000, 16)), Chunk("data", Bytes(8))}));
    WriteFile(m_dir / "huge.wav",
              RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 16)), Chunk("data", Bytes(8), 0xFFFFFFDC)}));
    const fs::path missing = m_dir / "missing";
    struct Case {
        fs::path source;
        fs::path dest;
        std::string strDetail;
    };
    WriteFile(m_dir / "old.wav", {'o', 'l', 'd'});
    const Case aCases[] = {
        {m_source, missing / "out.wav", (missing / "out.wav").string() + ": No such file or directory"},
        // A name that ends in a slash names a folder.
        {m_source, m_dir.Path().string() + "/new.wav/", m_dir.Path().string() + "/new.wav/: No such file or directory"},
        {m_source, m_dir.Path().string() + "/old.wav/", m_dir.Path().string() + "/old.wav/: Not a directory"},
        {m_source, m_dir.Path().string() + "/", m_dir.Path().string() + "/: Is a directory"},
        {missing / "in.wav", m_dir / "out.wav", (missing / "in.wav").string() + ": No such file or directory"},
        {m_dir / "nodata.wav", m_dir / "out.wav", (m_dir / "nodata.wav").string() + ": no \"data\" chunk"},
        {m_dir / "cut.wav", m_dir / "out.wav",
         (m_dir / "cut.wav").string() + ": the file ends after 148 of 200 bytes of sample data"},
        {m_dir / "nochannels.wav", m_dir / "out.wav",
         (m_dir / "nochannels.wav").string() + ": its format block gives no channels"},
        {m_dir / "huge.wav", m_dir / "out.wav",
         (m_dir / "huge.wav").string() + ": 4294967260 bytes of sample data; a WAV file holds less than 4 GiB"},
        {m_dir.Path(), m_dir / "out.wav", m_dir.Path().string() + ": Is a directory"},
    };
    for (const Case& c : aCases) {
        m_messages.m_details.clear();
        EXPECT_NE(m_effect.ProcessFile(c.source.string(), c.dest.string(), m_messages), 0);
        EXPECT_EQ(m_messages.m_details, std::vector<std::string>{c.strDetail});
    }
}

TEST_F(DestinationTest, AReplacedFileIsOnTheDiskBeforeItTakesTheOldOnesPlace)
{
    // What the command line asks of the system, as strace sees it: a new
    // file is not flushed; a file that replaces another is, before the
    // rename, and its folder after.
    if (std::system("command -v strace >/dev/null") != 0)
        GTEST_SKIP() << "strace is not installed";
    const fs::path dest = m_dir / "out.wav";
    const fs::path log = m_dir / "trace";
    // The names of the traced calls in order, from lines "PID name(args) = result".
    const auto calls = [&] {
        // The leak checker of a sanitizer build cannot run under a tracer.
        const std::string strCommand = "ASAN_OPTIONS=detect_leaks=0 strace -f"
                                       " -e trace=fsync,fdatasync,rename,renameat,renameat2 -o '"
            + log.string() + "' '" KILNMOOR_CLI "' render '" + m_source.string() + "' '" + dest.string()
            + "' --effect wavefold --quiet"; // at its starting sliders, the sound as it is
        EXPECT_EQ(std::system(strCommand.c_str()), 0);
        const Bytes trace = ReadFile(log);
        std::istringstream lines(std::string(trace.begin(), trace.end()));
        std::string strNames;
        for (std::string strLine; std::getline(lines, strLine);) {
            const size_t nStart = strLine.find_first_not_of("0123456789 ");
            const size_t nEnd = strLine.find('(', nStart);
            if (nStart != std::string::npos && nEnd != std::string::npos)
                strNames += strLine.substr(nStart, nEnd - nStart) + " ";
        }
        return strNames;
    };
    EXPECT_EQ(calls(), "rename ");
    ExpectRendered(dest);
    EXPECT_EQ(calls(), "fsync rename fsync ");
    ExpectRendered(dest);
}
