/*
 * Turns what a render reports into the text the user reads. While it runs, CSniffingSource passes
 * reads through and keeps the leading bytes, and CJobObserver gathers messages into one string and
 * forwards progress to the console. Ended then copies the outcome, format and data size into
 * CJobHook, and Lines and VerboseLines work from those copies, so they have to be called after it.
 * ResultLine and SliderWarnings need nothing but their arguments. The text functions return
 * strings and leave printing to the caller.
 */
#include "cli/JobReport.h"

#include "catalogue/Catalogue.h"
#include "catalogue/Presets.h"
#include "cli/CliTexts.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "cli/ShellWord.h"
#include "engine/Texts.h"

#include <algorithm>
#include <cstdio>

size_t CSniffingSource::Read(uint8_t* pData, size_t nSize)
{
    const size_t nRead = m_source.Read(pData, nSize);
    // The head never grows past HEAD_BYTES, so the subtraction cannot wrap: with 4000 bytes held,
    // a read of 200 adds 96. The caller still gets the full nRead.
    const size_t nKept = m_bGap ? 0 : std::min(nRead, HEAD_BYTES - m_head.size());
    m_head.insert(m_head.end(), pData, pData + nKept);
    return nRead;
}

bool CSniffingSource::Seek(uint64_t nSize)
{
    // What follows a skipped stretch does not belong to the head.
    m_bGap = true;
    return m_source.Seek(nSize);
}

void CJobObserver::OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail)
{
    // The prefix depends on m_nId before the next line updates it, so the first failure is headed
    // "error N: " and later messages follow without a heading.
    m_strLines += (m_nId != 0 ? "" : "error " + std::to_string(nId) + ": ") + m_locale.Encode(strText) + "\n";
    // The first nonzero id stays, and FailureId reports that one even when more messages arrive.
    m_nId = m_nId != 0 ? m_nId : nId;
    const char* pszName = MmioErrorName(nId);
    // An English reader gets the English text as well, unless strText is already the name
    // MmioErrorName gives for this id.
    if (!m_locale.IsJapanese() && (pszName == nullptr || strText != pszName))
        m_strLines += ErrorText(nId, ELanguage::English) + "\n";
    // The detail skips Encode because it can hold file names, which are written as the bytes they
    // are.
    if (!strDetail.empty())
        m_strLines += strDetail + "\n";
}

bool CJobObserver::OnProgress(uint64_t nDone, uint64_t nTotal)
{
    m_console.Progress(m_nJob, nDone, nTotal);
    return true;
}

std::string CJobObserver::NameOf(const std::string& strPath) const
{
    return DisplayName(strPath);
}

void CJobHook::Ended(int32_t nResult, const CWaveReader& reader, const CWaveWriter& writer)
{
    m_nResult = nResult;
    m_format = reader.Format();
    m_nDataBytes = writer.DataBytes();
}

std::string CJobHook::Lines(const std::string& strSource, const std::string& strSourceName, const CLocale& locale) const
{
    // Without a call to Source there is no head to judge, so nothing is added.
    if (!m_sniffing)
        return {};
    if (m_nResult == static_cast<int32_t>(ERROR_NOT_WAVE) || m_nResult == static_cast<int32_t>(ERROR_BAD_FORMAT_CHUNK)
        || m_nResult == static_cast<int32_t>(ERROR_UNSUPPORTED_FORMAT)) {
        const std::string strHint = FormatHint(m_sniffing->Head(), strSource, locale);
        // An empty hint stays empty, so no blank line is printed.
        return strHint.empty() ? strHint : strHint + "\n";
    }
    // Failures other than the three above add nothing here.
    return m_nResult == 0 ? HeaderWarning(m_format, strSourceName, locale) : std::string();
}

namespace {

std::string Fixed(double dValue, int nDigits)
{
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.*f", nDigits, dValue);
    return szText;
}

} // namespace

std::string VerboseLines(const CRequest& request, const std::string& strSource, const std::string& strDest,
                         const CJobHook& hook, double dSeconds, const CLocale& locale)
{
    const auto& catalogue = EffectCatalogue();
    std::string strLines = DisplayName(strSource) + " -> " + DisplayName(strDest) + "\n";
    for (size_t nStage = 0; nStage < request.stages.size(); ++nStage) {
        const CStageRequest& stage = request.stages[nStage];
        const CEffectInfo& info = catalogue[stage.nEffect];
        strLines += locale.Say(CLI_TEXT_VERBOSE_EFFECT, {std::to_string(nStage + 1), info.pszId,
                                                         locale.Encode(locale.IsJapanese() ? info.strName
                                                                                           : info.strEnglishName)});
        strLines += locale.Say(CLI_TEXT_VERBOSE_LINE, {PresetLineText({stage.nEffect, stage.aLevels})});
        for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
            const CSliderInfo& slider = info.aSliders[nSlider];
            const double dParam = ParamOfLevel(stage.aLevels[nSlider]);
            strLines += "    " + std::string(SliderOption(nSlider).strName) + " "
                + std::to_string(stage.aLevels[nSlider]) + " -> " + Fixed(dParam, 2);
            const std::string_view strLabel = locale.IsJapanese() ? slider.strLabel : slider.strEnglishLabel;
            // An unread slider is marked as such even if it has a label.
            if (!slider.bRead)
                strLines += locale.Say(CLI_TEXT_VERBOSE_NOT_READ);
            else if (!strLabel.empty())
                strLines += " (" + locale.Encode(strLabel) + ")";
            strLines += "\n";
        }
        strLines += "    " + std::string(MIX_OPTION.strName) + " " + std::to_string(stage.nMix) + "\n";
    }
    const CFormatBlock& format = hook.Format();
    // At least 1, so the division below is defined even for a default block or samples under 8
    // bits.
    const uint32_t nBytesPerFrame = std::max<uint32_t>(1, format.Channels() * (format.BitsPerSample() / 8u));
    // Whole frames over the rate: 176400 bytes of 16-bit stereo at 44100 Hz are 44100 frames,
    // shown as 1.000. A rate of 0 gives 0.000.
    const double dDuration = format.SamplesPerSec() == 0 ? 0.0
        : static_cast<double>(hook.DataBytes() / nBytesPerFrame) / format.SamplesPerSec();
    strLines += locale.Say(format.Channels() == 1 ? CLI_TEXT_VERBOSE_SOURCE_MONO : CLI_TEXT_VERBOSE_SOURCE,
                           {std::to_string(format.BitsPerSample()), std::to_string(format.Channels()),
                            std::to_string(format.SamplesPerSec()), Fixed(dDuration, 3)});
    strLines += locale.Say(CLI_TEXT_VERBOSE_TIME, {Fixed(dSeconds, 3)});
    return strLines;
}

std::string ResultLine(int32_t nResult, uint32_t nFailureId, const std::string& strSource, const std::string& strDest)
{
    // Both words are padded to eight characters so that the names line up across a batch.
    return (nResult == 0 ? "ok      " : "failed  ") + DisplayName(strSource) + " -> " + DisplayName(strDest)
        + (nResult != 0 ? " (error " + std::to_string(nFailureId) + ")" : "") + "\n";
}

std::string SliderWarnings(const CRequest& request, const CLocale& locale)
{
    std::string strWarnings;
    for (const CStageRequest& stage : request.stages) {
        const CEffectInfo& info = EffectCatalogue()[stage.nEffect];
        for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
            // Levels the user did not give are passed over. The check is made per stage, so an
            // effect used in two stages can be warned about twice.
            if (!stage.abLevelGiven[nSlider] || info.aSliders[nSlider].bRead)
                continue;
            strWarnings += locale.Say(CLI_TEXT_SLIDER_NOT_READ, {info.pszId, SliderOption(nSlider).strName});
        }
    }
    return strWarnings;
}
