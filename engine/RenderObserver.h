#pragma once

// How a render reaches the user. Each host passes its own observer: the
// desktop program shows message boxes, the command line prints lines and a
// progress bar, the tests record what they hear. An observer belongs to one
// render at a time; renders in other threads have observers of their own.

#include <cstdint>
#include <string>

class IRenderObserver {
public:
    virtual ~IRenderObserver() = default;

    // One message about a failed render, for the error id nId. A multimedia
    // I/O code (257 to 272) gives two in a row: its name, then the fallback
    // line that gives its number; every other id gives one. strText is the
    // program's fixed text; strDetail, given with the last message of a
    // failure and empty where there is none, names the file and the reason,
    // as "out.wav: Permission denied".
    virtual void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) = 0;

    // nDone of nTotal bytes of sample data have been read. Returning false
    // cancels the render: nothing is written and no message follows.
    virtual bool OnProgress(uint64_t /*nDone*/, uint64_t /*nTotal*/) { return true; }

    // How this host writes a file's name in a message: as it is, or quoted
    // where the name could upset what shows it (a terminal).
    virtual std::string NameOf(const std::string& strPath) const { return strPath; }
};

// Prints every message on stderr, a line each.
class CStderrObserver final : public IRenderObserver {
public:
    void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) override;
};
