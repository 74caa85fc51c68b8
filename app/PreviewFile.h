#pragma once

// The file Play renders into: a private, uniquely named "~kwXXXXXX.wav" in
// the user's temporary folder, made once and kept for every preview, and
// removed when its owner goes, also when a signal ends the program. Qt Core
// alone: it needs no window.

#include "engine/SignalCleanup.h"

#include <QString>

class CPreviewFile {
public:
    CPreviewFile() = default;
    // Removes the file.
    ~CPreviewFile();

    CPreviewFile(const CPreviewFile&) = delete;
    CPreviewFile& operator=(const CPreviewFile&) = delete;

    // Makes the file in the temporary folder ($TMPDIR, else /tmp). It stays,
    // empty, until the first render replaces it: a name given up in a folder
    // that everyone writes to could be taken by someone else before the
    // render. Returns false, with the reason in Error(), when no file can be
    // made.
    bool Make();

    // Makes sure the path is still this user's own regular file, just before
    // a render writes to it. Made private at start, the file keeps its mode
    // through every render, and in a temporary folder only its owner may
    // remove it. Should it have gone meanwhile (a cleaner of the folder), it
    // is made private again rather than left to the render to create with
    // the usual mode; should something else have taken its name, such as a
    // link another user placed there to have the render write where the link
    // points, the preview moves to a new file. Returns false, with the
    // reason in Error(), when no file can be had, or when there was none to
    // begin with.
    bool Keep();

    // Removes the file; a failure is of no consequence in the temporary
    // folder. The path is empty afterwards.
    void Remove();

    // Empty when there is no file.
    const QString& Path() const { return m_strPath; }
    // Why the last Make or Keep found no file: the folder and the system's
    // reason.
    const QString& Error() const { return m_strError; }

private:
    QString m_strPath;
    QString m_strError;
    // Removes the file should a signal end the program.
    CRemoveOnSignal m_onSignal;
};
