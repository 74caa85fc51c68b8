#pragma once

// The base of every effect. An effect object is made once and renders file
// after file: ProcessFile validates a source, fills in the stream fields, calls
// Prepare once, ProcessSample once per sample in file order and Finish once,
// and writes the destination. A failure at any point is reported to the user
// through ReportError and returned as a nonzero error id.

#include <cstdint>
#include <string>

struct CSampleStream;

class CEffect {
public:
    CEffect() = default;
    virtual ~CEffect() = default;

    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // Sets up every piece of per-render state from scratch. Returns 0 to go
    // on, or an error id that stops the render.
    virtual uint32_t Prepare();

    // Transforms m_nSample in place for channel m_nChannel. The result is
    // written as it stands, without limiting.
    virtual void ProcessSample() = 0;

    // Runs after the last sample of a complete render; releases what Prepare
    // obtained. Returns 0, or an error id.
    virtual uint32_t Finish();

    // Closes the render's files, tells the user what went wrong and returns nId.
    virtual uint32_t ReportError(uint32_t nId);

    // Line nLine of the effect's text: 0 is the name shown in the effect
    // list, 1 to 3 label the left, middle and right sliders. A line the text
    // does not have is empty.
    std::string GetText(int32_t nLine) const;

    // Slider position nPos of nRange (0 at the top) becomes a parameter in
    // [1, 16]: 16 at the top, 1 at the bottom.
    void SetParam1(int32_t nPos, int32_t nRange);
    void SetParam2(int32_t nPos, int32_t nRange);
    void SetParam3(int32_t nPos, int32_t nRange);

    // Renders strSource through this effect into strDest. Returns 0 when the
    // destination is complete; otherwise the failure has been shown and the
    // result is its error id, or 1 for an unexpected failure.
    int32_t ProcessFile(const std::string& strSource, const std::string& strDest);

    // The sample loop of ProcessFile: every sample through ProcessSample, in
    // file order. Returns 0, or the id of a failure it has reported.
    virtual uint32_t RunSamples(const CSampleStream& stream);

    // What the render hands the effect. ProcessFile sets the stream
    // properties before Prepare and the sample and channel before every
    // ProcessSample; the dialog sets the parameters before every render.
    int32_t m_nTextId = 0;
    int32_t m_nFrames = 0;
    int32_t m_nSample = 0;
    int32_t m_nSampleRate = 0;
    int32_t m_nBits = 0;
    int32_t m_nChannels = 0;
    int32_t m_nChannel = 0;
    double m_dParam2 = 16.0;
    double m_dParam1 = 16.0;
    double m_dParam3 = 16.0;
};
