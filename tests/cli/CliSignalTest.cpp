// Signals sent to kilnmoor-cli in the middle of a render, for real: every
// signal that ends a process removes the render's temporary files and ends
// it as that signal would; the others change nothing.

#include "tests/support/CliRunner.h"
#include "tests/support/OtherUser.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the real command-line program as a child process, holds its render halfway by withholding
// input or blocking a pipe, and then sends it a signal. One helper class owns the child and the
// write end of its input. Most tests first poll the output folder until hidden temporary files
// appear, since a signal sent earlier would prove nothing about removing them. The child's wait
// status then tells a death by signal from an ordinary exit, and the folder shows what was left
// behind.
extern char** environ;

using namespace kilnmoor::test;
namespace fs = std::filesystem;

namespace {

// kilnmoor-cli started in folder dir, with its standard input from a pipe
// the test writes at its own pace.
class CSlowRender {
public:
    // Takes the arguments by value because argv points into their strings, which must stay alive
    // and writable until the spawn has returned.
    CSlowRender(const fs::path& dir, std::vector<std::string> args) : m_dir(dir)
    {
        int aPipe[2];
        EXPECT_EQ(pipe(aPipe), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, aPipe[0], STDIN_FILENO);
        // The child must not inherit the write end: while any copy of it is open, reading the pipe
        // never reports its end, and EndInput would have no effect.
        posix_spawn_file_actions_addclose(&actions, aPipe[1]);
        // The name .err matches neither prefix that HiddenFiles looks for, so it is not taken for
        // a temporary file.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / ".err").c_str(), O_WRONLY | O_CREAT, 0600);
        args.insert(args.begin(), KILNMOOR_CLI);
        std::vector<char*> argv;
        for (std::string& strArg : args)
            argv.push_back(strArg.data());
        argv.push_back(nullptr);
        const std::string strOldDir = fs::current_path();
        // A spawned process inherits the current folder, so it is switched around the spawn for
        // names such as out.wav to resolve in dir. The switch affects the whole test process and
        // is undone at once.
        fs::current_path(dir);
        EXPECT_EQ(posix_spawn(&m_nPid, KILNMOOR_CLI, &actions, nullptr, argv.data(), environ), 0);
        fs::current_path(strOldDir);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy of the read end closed, a write after the child's death fails
        // instead of filling the pipe and blocking.
        close(aPipe[0]);
        m_nInput = aPipe[1];
    }
    ~CSlowRender()
    {
        if (m_nInput >= 0)
            close(m_nInput);
        // A child that was already waited for has m_nPid at -1 and is skipped, since the system
        // may have given its number to another process.
        if (m_nPid > 0) {
            kill(m_nPid, SIGKILL);
            Wait();
        }
        fs::remove(m_dir / ".err");
    }
    // A copy would close the same descriptor and kill the same process a second time.
    CSlowRender(const CSlowRender&) = delete;
    CSlowRender& operator=(const CSlowRender&) = delete;

    // A program that has ended fails the write, rather than end the test.
    void Send(const Bytes& bytes)
    {
        const auto oldAction = std::signal(SIGPIPE, SIG_IGN);
        EXPECT_EQ(write(m_nInput, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // The old action has to come back: an ignored signal stays ignored in programs started
        // later, and the SIGPIPE round of the first test would then end nothing.
        std::signal(SIGPIPE, oldAction);
    }
    void EndInput()
    {
        close(m_nInput);
        // Marks the input as closed, so that the destructor does not close a number that may have
        // been reused.
        m_nInput = -1;
    }
    void Signal(int nSignal) { kill(m_nPid, nSignal); }
    int Wait()
    {
        int nStatus = 0;
        waitpid(m_nPid, &nStatus, 0);
        m_nPid = -1;
        return nStatus;
    }
    // The status once the program has ended, or nullopt when it is still
    // running after nMilliseconds; then it is killed.
    std::optional<int> WaitFor(int nMilliseconds)
    {
        // Polls every 10 ms, so 10000 makes 1000 tries. On nullopt m_nPid is kept, and the
        // destructor does the killing and reaping.
        for (int i = 0; i < nMilliseconds / 10; ++i) {
            int nStatus = 0;
            if (waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid) {
                m_nPid = -1;
                return nStatus;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    pid_t Pid() const { return m_nPid; }

private:
    fs::path m_dir;
    // -1 when there is no child left to signal or wait for.
    pid_t m_nPid = -1;
    int m_nInput = -1;
};

// The hidden files in a folder: the temporary files of renders.
std::vector<std::string> HiddenFiles(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string strName = entry.path().filename().string();
        // The prefixes fit the destinations used here: .out for out.wav, .s for s1.wav to s3.wav.
        if (strName.rfind(".out", 0) == 0 || strName.rfind(".s", 0) == 0)
            names.push_back(strName);
    }
    return names;
}

// Waits up to ten seconds for nCount temporary files in dir.
bool AwaitTemporaryFiles(const fs::path& dir, size_t nCount)
{
    for (int i = 0; i < 1000; ++i) {
        if (HiddenFiles(dir).size() >= nCount)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

const std::vector<int32_t> SAMPLES(200000, 1234);

// A stereo file: its header and the first of its samples, then the rest.
Bytes Head()
{
    const Bytes file = PcmWav(SAMPLES, 2);
    // At 16 bits these are 25000 of 100000 frames. The 100044 bytes exceed Linux's usual pipe
    // capacity of 65536, so a blocking write of them returns only after the program has read a
    // part.
    return Bytes(file.begin(), file.begin() + 44 + 100000);
}

Bytes Rest()
{
    const Bytes file = PcmWav(SAMPLES, 2);
    return Bytes(file.begin() + 44 + 100000, file.end());
}

} // namespace

TEST(CliSignalTest, EverySignalThatEndsTheProgramRemovesTheTemporaryFile)
{
    // SIGKILL and SIGSTOP are absent because no program can catch them and clean up.
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
                              SIGPROF, SIGIO, SIGPWR, SIGSYS, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX}) {
        CTempDir dir;
        CSlowRender render(dir.Path(), {"render", "-", "out.wav", "--effect", "fuzz", "--quiet"});
        render.Send(Head());
        ASSERT_TRUE(AwaitTemporaryFiles(dir.Path(), 1)) << strsignal(nSignal);
        render.Signal(nSignal);
        const int nStatus = render.Wait();
        // An exit with status 128 plus the number would not pass: the process must really die of
        // the signal, as its parent sees it.
        EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == nSignal) << strsignal(nSignal) << " " << nStatus;
        EXPECT_EQ(HiddenFiles(dir.Path()), std::vector<std::string>{}) << strsignal(nSignal);
        EXPECT_FALSE(fs::exists(dir / "out.wav"));
    }
}

TEST(CliSignalTest, SignalsThatDoNotEndAProcessChangeNothing)
{
    // The reference comes from an undisturbed render of the same samples from a file.
    const Bytes expected = [] {
        CTempDir dir;
        WriteFile(dir / "in.wav", PcmWav(SAMPLES, 2));
        EXPECT_EQ(RunShell("\"$CLI\" render in.wav out.wav --effect fuzz", dir.Path()).nStatus, 0);
        return ReadFile(dir / "out.wav");
    }();
    // SIGTSTP is paired with SIGCONT because a child left stopped would never finish, and Wait has
    // no time limit.
    for (const std::vector<int>& signals : {std::vector<int>{SIGWINCH}, {SIGCONT}, {SIGTSTP, SIGCONT}, {SIGCHLD, SIGURG}}) {
        CTempDir dir;
        CSlowRender render(dir.Path(), {"render", "-", "out.wav", "--effect", "fuzz"});
        render.Send(Head());
        ASSERT_TRUE(AwaitTemporaryFiles(dir.Path(), 1));
        for (const int nSignal : signals)
            render.Signal(nSignal);
        render.Send(Rest());
        // Closing the pipe gives the render its end of input.
        render.EndInput();
        const int nStatus = render.Wait();
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << strsignal(signals[0]) << " " << nStatus;
        EXPECT_EQ(ReadFile(dir / "out.wav"), expected) << strsignal(signals[0]);
        EXPECT_EQ(HiddenFiles(dir.Path()), std::vector<std::string>{});
    }
}

TEST(CliSignalTest, ABatchInThreadsLosesEveryTemporaryFileToASignal)
{
    CTempDir dir;
    fs::create_directory(dir / "out");
    const char* aNames[] = {"s1.wav", "s2.wav", "s3.wav"};
    for (const char* pszName : aNames)
        ASSERT_EQ(mkfifo((dir / pszName).c_str(), 0600), 0);
    // The sources are named pipes, so each of the three jobs stays in the middle of its file for
    // as long as the test withholds the rest.
    CSlowRender render(dir.Path(), {"render", "--out-dir", "out", "-j", "3", "--effect", "wow", "s1.wav", "s2.wav",
                                    "s3.wav"});
    std::vector<int> fifos;
    for (const char* pszName : aNames) {
        // Opening a named pipe for writing blocks until the program opens it for reading. As no
        // earlier source has ended, the second and third opens return only if the jobs really run
        // side by side.
        fifos.push_back(open((dir / pszName).c_str(), O_WRONLY));
        const Bytes head = Head();
        EXPECT_EQ(write(fifos.back(), head.data(), head.size()), static_cast<ssize_t>(head.size()));
    }
    ASSERT_TRUE(AwaitTemporaryFiles(dir / "out", 3));
    render.Signal(SIGTERM);
    const int nStatus = render.Wait();
    EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGTERM);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    // Closed only now, because an earlier close would have ended the input and let the renders
    // finish.
    for (const int nFd : fifos)
        close(nFd);
}

TEST(CliSignalTest, AFileSizeLimitIsAFailedRenderThatLeavesNothing)
{
    CTempDir dir;
    WriteFile(dir / "in.wav", PcmWav(SAMPLES, 2));
    // ulimit -f counts blocks of 512 bytes in sh, 1024 in bash: either way
    // far less than the render.
    const CCliRun run = RunShell("ulimit -f 200 && LANG=C \"$CLI\" render in.wav out.wav --effect fuzz", dir.Path());
    // Exceeding the limit raises SIGXFSZ, which ends a process by default. Status 1 and the reason
    // "File too large" show that the program saw a failed write instead.
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.strErr, "error 1001: ｴﾌｪｸﾄ用のｻｳﾝﾄﾞﾌｧｲﾙを作成できませんでした。\n"
                          "The sound file for the effect could not be created.\nout.wav: File too large\n");
    EXPECT_EQ(HiddenFiles(dir.Path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

TEST(CliSignalTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    // As under nohup: the render goes on to its end.
    const Bytes expected = [] {
        CTempDir dir;
        WriteFile(dir / "in.wav", PcmWav(SAMPLES, 2));
        EXPECT_EQ(RunShell("\"$CLI\" render in.wav out.wav --effect fuzz", dir.Path()).nStatus, 0);
        return ReadFile(dir / "out.wav");
    }();
    CTempDir dir;
    // An ignored signal stays ignored in a spawned program, while a handler would be reset to the
    // default. Ignoring it just around the constructor passes that state to the child alone.
    const auto oldAction = std::signal(SIGHUP, SIG_IGN);
    CSlowRender render(dir.Path(), {"render", "-", "out.wav", "--effect", "fuzz", "--quiet"});
    std::signal(SIGHUP, oldAction);
    render.Send(Head());
    ASSERT_TRUE(AwaitTemporaryFiles(dir.Path(), 1));
    render.Signal(SIGHUP);
    render.Send(Rest());
    render.EndInput();
    const int nStatus = render.Wait();
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    EXPECT_EQ(ReadFile(dir / "out.wav"), expected);
}

// Whether a thread of the process waits to open a pipe, as far as the
// system shows it.
bool WaitsToOpenAPipe(pid_t nPid)
{
    // On Linux, wchan names the kernel function a thread sleeps in. Every thread is looked at, as
    // a batch may open its files in workers.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(nPid) + "/task")) {
        std::ifstream wchan(task.path() / "wchan");
        std::string strWhere;
        std::getline(wchan, strWhere);
        if (strWhere == "wait_for_partner" || strWhere.find("fifo") != std::string::npos)
            return true;
    }
    return false;
}

TEST(CliSignalTest, ARenderWaitingForAPipesReaderEndsOnASignal)
{
    for (const bool bBatch : {false, true}) {
        for (const int nSignal : {SIGINT, SIGTERM}) {
            CTempDir dir;
            WriteFile(dir / "a.wav", PcmWav(SAMPLES, 2));
            WriteFile(dir / "b.wav", PcmWav(SAMPLES, 2));
            fs::create_directory(dir / "out");
            for (const char* pszName : {"out/a.wav", "out/b.wav"})
                ASSERT_EQ(mkfifo((dir / pszName).c_str(), 0600), 0);
            // The sources are complete files, so only the destination pipes, which nobody reads,
            // can hold the render up.
            CSlowRender render(dir.Path(), bBatch ? std::vector<std::string>{"render", "--out-dir", "out", "-j", "2",
                                                                             "--effect", "fuzz", "a.wav", "b.wav"}
                                                  : std::vector<std::string>{"render", "a.wav", "out/a.wav",
                                                                             "--effect", "fuzz", "--quiet"});
            // Until it waits there, as far as the system tells; else a moment.
            for (int i = 0; i < 100 && !WaitsToOpenAPipe(render.Pid()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            render.Signal(nSignal);
            // The failure to catch here is a program that never ends, hence the limited wait.
            const std::optional<int> status = render.WaitFor(10000);
            ASSERT_TRUE(status.has_value()) << strsignal(nSignal) << (bBatch ? ", batch" : "");
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == nSignal) << *status;
            // The pipe existed before the render and must not be removed with its temporary files.
            EXPECT_TRUE(fs::is_fifo(dir / "out" / "a.wav"));
        }
    }
}

TEST(CliSignalTest, ACopyOverOnceBegunIsCompletedBeforeASignalEndsTheProgram)
{
    // A file the user may write but not replace, in a folder of root's, is
    // copied over; the signal comes as the copy writes its second block.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    if (std::system("command -v strace >/dev/null") != 0)
        GTEST_SKIP() << "strace is not installed";
    const CCopyForUser cli(KILNMOOR_CLI);
    if (cli.Path().empty())
        GTEST_SKIP() << cli.WhyNot();
    CTempDir dir;
    chmod(dir.Path().c_str(), 0755);
    fs::create_directory(dir / "closed");
    fs::create_directory(dir / "tmp");
    // Only root may create or rename entries in here, so the other user's render cannot put a
    // finished file in place of the old one.
    chmod((dir / "closed").c_str(), 0755);
    chmod((dir / "tmp").c_str(), 01777);
    WriteFile(dir / "in.wav", PcmWav(Noise(600000, 7), 2));
    chmod((dir / "in.wav").c_str(), 0644);
    ASSERT_EQ(RunShell("\"$CLI\" render in.wav expected.wav --effect lofi --p1 70", dir.Path()).nStatus, 0);
    // Half as many samples as the new render, so a copy cut short could not pass for either file.
    const Bytes old = PcmWav(Noise(300000, 8), 2);
    const fs::path dest = dir / "closed" / "out.wav";
    WriteFile(dest, old);
    ASSERT_EQ(chown(dest.c_str(), NOBODY, NOGROUP), 0);
    struct stat before {};
    ASSERT_EQ(stat(dest.c_str(), &before), 0);

    // The leak checker of a sanitizer build cannot run under a tracer.
    const CCliRun run = RunShell("TMPDIR=tmp ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -u nobody"
                                 " -e trace=pwrite64 -e inject=pwrite64:signal=INT:when=2"
                                 " " + Quoted(cli.Path().string()) + " render in.wav closed/out.wav --effect lofi --p1 70 --quiet",
                                 dir.Path());
    // A shell reports a command killed by a signal as 128 plus its number, here 130.
    EXPECT_EQ(run.nStatus, 128 + SIGINT) << run.strErr;
    EXPECT_EQ(ReadFile(dest), ReadFile(dir / "expected.wav"));
    struct stat after {};
    ASSERT_EQ(stat(dest.c_str(), &after), 0);
    // The same inode shows that the file was written in place and not replaced.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}
