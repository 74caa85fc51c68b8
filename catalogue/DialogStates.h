#pragma once

// The effect dialog's states and what each lets the user press: one table
// for the desktop program's window and the page, which follows it control
// for control.

#include <algorithm>
#include <array>

// What the user can do, as the dialog stands.
enum class EDlgState {
    // As the dialog starts, with no file chosen yet.
    Start,
    // The path has been emptied.
    NoFile,
    // A file is chosen and nothing plays.
    Idle,
    // A preview plays.
    Playing,
    // A preview plays, and another file has been dropped meanwhile: it can
    // be saved, or played, which ends the preview first.
    PlayingNewFile,
    // A render runs beside the window.
    Rendering,
    // Live playback plays: what changes the sound acts on it as it plays.
    LivePlaying,
};

// What each state enables; the desktop's "終了" always is. Play, the sliders
// and Save need a file; the list and BYPASS are free as the dialog starts,
// but not once the path has been emptied. While a preview plays only Stop
// works, unless another file is dropped meanwhile: then it can be saved or
// played while the preview goes on. In live playback, the sliders, the list
// and BYPASS stay free while it plays, and so does Save.
struct CStateControls {
    EDlgState state;
    bool bPlay;
    bool bStop;
    bool bFile; // the File button and the path
    bool bSliders;
    bool bBypass;
    bool bSave;
    bool bList;
    bool bAbout; // a modal box would hold a render's end back
};

inline constexpr std::array<CStateControls, 7> STATE_CONTROLS = {{
    //                          Play   Stop   File   Sliders BYPASS Save   List   About
    {EDlgState::Start,          false, false, true,  false,  true,  false, true,  true},
    {EDlgState::NoFile,         false, false, true,  false,  false, false, false, true},
    {EDlgState::Idle,           true,  false, true,  true,   true,  true,  true,  true},
    {EDlgState::Playing,        false, true,  false, false,  false, false, false, true},
    {EDlgState::PlayingNewFile, true,  true,  false, true,   true,  true,  true,  true},
    {EDlgState::Rendering,      false, false, false, false,  false, false, false, false},
    {EDlgState::LivePlaying,    false, true,  false, true,   true,  true,  true,  true},
}};

// The row of state.
constexpr const CStateControls& StateControls(EDlgState state)
{
    return *std::find_if(STATE_CONTROLS.begin(), STATE_CONTROLS.end(),
                         [state](const CStateControls& row) { return row.state == state; });
}
