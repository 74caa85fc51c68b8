#pragma once

// Dialog template 102, the main window: its size, then its items in tab
// order, each with its text and its place in dialog units of the dialog font
// (DialogUnits.h). CEffectDlg makes its controls from it.

#include "app/DialogUnits.h"

// An item of the template; the text is empty where the item shows none of
// its own.
struct CDialogItem {
    const char* pszText;
    CDialogRect rect;
};

namespace EffectDlgTemplate {

constexpr int WIDTH = 230;
constexpr int HEIGHT = 183;

constexpr CDialogItem BUTTON_OK = {"終了", {173, 158, 50, 18}};
constexpr CDialogItem BUTTON_STOP = {"", {201, 92, 22, 25}};
constexpr CDialogItem BUTTON_PLAY = {"", {173, 92, 22, 25}};
constexpr CDialogItem BUTTON_FILE = {"ファイル...", {7, 7, 42, 17}};
constexpr CDialogItem EDIT_PATH = {"", {53, 7, 170, 15}};
constexpr CDialogItem SLIDER_PARAM1 = {"", {7, 57, 22, 106}};
constexpr CDialogItem SLIDER_PARAM2 = {"", {61, 57, 23, 106}};
constexpr CDialogItem CHECK_BYPASS = {"BYPASS", {194, 61, 29, 14}};
constexpr CDialogItem BUTTON_SAVE = {"保存...", {173, 135, 50, 18}};
constexpr CDialogItem STATIC_EFFECT = {"効果の種類：", {7, 34, 39, 8}};
// The height is the list's when it drops down.
constexpr CDialogItem COMBO_EFFECT = {"", {53, 33, 114, 154}};
constexpr CDialogItem SLIDER_PARAM3 = {"", {118, 57, 23, 106}};
constexpr CDialogItem EDIT_LABEL1 = {"", {7, 163, 51, 13}};
constexpr CDialogItem EDIT_LABEL2 = {"", {61, 163, 51, 13}};
constexpr CDialogItem EDIT_LABEL3 = {"", {118, 163, 51, 13}};

// Not an item of the template: the progress bar the program adds between Play
// and Stop above and Save below, out of the tab order.
constexpr CDialogRect PROGRESS_RENDER = {173, 122, 50, 8};

// Nor is the strip that live mode adds under the controls, by which the
// window grows taller.
constexpr CDialogRect STRIP_FILE = {7, 181, 216, 40};
constexpr int STRIP_HEIGHT = 44;

} // namespace EffectDlgTemplate
