/*
 * Builds the toolbar, its fonts, pictures and accelerator table, and keeps the button states in
 * step with the model. A button's command number is its index plus kFirstButtonCommand, and that
 * number ties together the clicks, the shortcuts, the tooltips and the state queries. create must
 * come before refresh and notify, since both ask the control. refresh writes the enabled states
 * into the control, and notify reads them back from there to choose tooltips and to refuse the hot
 * look.
 */
#include "ui_win32/toolbar.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "control/form_layout.h"
#include "control/presenter.h"
#include "ui_win32/control_ids.h"
#include "ui_win32/pictures.h"
#include "ui_win32/resource_ids.h"

namespace qs::win {

namespace {

// Room a toolbar button needs beside its caption: the picture, the gap and the borders.
constexpr int kButtonChrome = kPictureSize + 14;
// Gaps take consecutive numbers from here, so that create can address each one by command when it
// sets the widths.
constexpr int kFirstGapCommand = 1101;

// The negative height asks for a character height in pixels, without the internal leading a
// positive one would include. The caller owns the font.
HFONT makeFont(const char* face, int pixels) {
  return CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, face);
}

// The face the system gave for a font, which is another one when the asked-for is missing.
bool hasFace(HDC dc, HFONT font, const std::string& face) {
  // GetTextFaceA answers for the font selected in the device context. The old font is put back
  // because a selected font must not be deleted, and fitFont may delete this one next.
  const HGDIOBJ old = SelectObject(dc, font);
  char got[LF_FACESIZE] = {};
  GetTextFaceA(dc, LF_FACESIZE, got);
  SelectObject(dc, old);
  return lstrcmpiA(got, face.c_str()) == 0;
}

int commandOf(Button button) {
  return kFirstButtonCommand + button;
}

bool isButtonCommand(int command) {
  return command >= kFirstButtonCommand && command < kFirstButtonCommand + kButtonCount;
}

// With FVIRTKEY the key is a virtual-key code, which for letters is the capital's character code.
// A letter, when set, wins over the function key; function 5 gives VK_F1 + 4, which is VK_F5.
ACCEL acceleratorOf(const Shortcut& key, Button button) {
  ACCEL accel{};
  accel.fVirt = FVIRTKEY | (key.control ? FCONTROL : 0) | (key.shift ? FSHIFT : 0);
  accel.key = static_cast<WORD>(key.letter ? key.letter : VK_F1 + key.function - 1);
  accel.cmd = static_cast<WORD>(commandOf(button));
  return accel;
}

}  // namespace

Toolbar::~Toolbar() {
  for (HIMAGELIST list : pictures_) {
    if (list) ImageList_Destroy(list);
  }
  // The form's font is borrowed, so it is left to the form.
  if (font_ && font_ != context_.font) DeleteObject(font_);
  if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

// Offers each font choice to fitToolbar through a callback that measures the button width it
// needs, or answers nothing when the system lacks the face. Returns the chosen font and gives its
// width in buttonWidth. The result is either a new font that the toolbar owns or the form's own.
HFONT Toolbar::fitFont(int slot, int& buttonWidth) {
  const HDC dc = GetDC(context_.form);
  const std::vector<FontChoice> choices =
      toolbarFontChoices(context_.px(11), context_.px(kSmallestButtonFont));
  std::vector<HFONT> fonts(choices.size(), nullptr);
  const ToolbarFit fit = fitToolbar(choices, slot, [&](const FontChoice& choice) {
    // The index comes from the element's address, so fitToolbar must pass a reference into
    // `choices` and not a copy.
    const auto at = static_cast<size_t>(&choice - choices.data());
    HFONT font = context_.font;
    if (!choice.face.empty()) {
      const std::string face(choice.face);
      font = makeFont(face.c_str(), choice.pixels);
      if (!hasFace(dc, font, face)) {
        DeleteObject(font);
        return std::optional<int>();
      }
      fonts[at] = font;
    }
    // All buttons share one width, so the widest caption decides it.
    int widest = 0;
    for (const std::string_view caption : kButtonCaptions) {
      widest = std::max(widest, textWidth(dc, font, caption));
    }
    return std::optional<int>(widest + context_.px(kButtonChrome));
  });
  ReleaseDC(context_.form, dc);
  buttonWidth = fit.buttonWidth;
  // Fonts that were made but not chosen are freed. A choice with no face has a null entry here,
  // and the form's font is returned for it.
  for (size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i] && i != fit.choice) DeleteObject(fonts[i]);
  }
  return fonts[fit.choice] ? fonts[fit.choice] : context_.font;
}

void Toolbar::create() {
  toolbar_ = context_.create(TOOLBARCLASSNAMEA, "TBToolbar1",
                             WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS |
                                 CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                             0, 0, 0, kClientWidth, kDockHeight, kToolbarId);
  // Must be sent before any button is added, as it tells the control which TBBUTTON layout to
  // expect.
  SendMessageA(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);

  // Five equal buttons with the captions beside the pictures do not fit in the form's face.
  int buttonWidth = 0;
  // The division rounds down, so the buttons together stay within the room: 603 pixels for five
  // buttons give 120 each.
  font_ =
      fitFont(toolbarButtonRoom([this](int length) { return context_.px(length); }) / kButtonCount,
              buttonWidth);
  SendMessageA(toolbar_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  // The strip holds the normal, disabled and hot forms one after another.
  for (size_t form = 0; form < pictures_.size(); ++form) {
    // With five buttons the normal pictures start at 0, the disabled at 5 and the hot at 10.
    pictures_[form] = pictureList(context_.instance, context_.dpi, kToolbarPictures,
                                  static_cast<int>(form) * kButtonCount, kButtonCount);
  }
  int pictureSize = 0;
  int unused = 0;
  // The size is read from the loaded list, so that the toolbar's bitmap size agrees with its
  // pictures.
  ImageList_GetIconSize(pictures_[0], &pictureSize, &unused);
  SendMessageA(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(pictureSize, pictureSize));
  SendMessageA(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures_[0]));
  SendMessageA(toolbar_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures_[1]));
  SendMessageA(toolbar_, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures_[2]));
  SendMessageA(toolbar_, TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonWidth, context_.px(kButtonHeight)));
  SendMessageA(toolbar_, TB_SETINDENT, static_cast<WPARAM>(context_.px(kToolbarMargin)), 0);

  std::vector<TBBUTTON> items;
  // Holds zero-ended copies of the captions until TB_ADDBUTTONSA has run, as the items point into
  // them. An array of fixed size keeps earlier strings in place while later ones are filled in.
  std::array<std::string, kButtonCount> captions;
  int gaps = 0;
  for (const ToolbarSlot& item : kToolbarRow) {
    TBBUTTON button{};
    if (item.kind == ToolbarSlot::Button) {
      const auto which = static_cast<Button>(item.button);
      captions[which] = std::string(kButtonCaptions[which]);
      button.iBitmap = which;
      button.idCommand = commandOf(which);
      button.fsState = TBSTATE_ENABLED;
      button.fsStyle = BTNS_BUTTON;
      button.iString = reinterpret_cast<INT_PTR>(captions[which].c_str());
    } else if (item.kind == ToolbarSlot::Line) {
      // For a separator this field is its width in pixels, not a picture index.
      button.iBitmap = context_.px(kSeparatorWidth);
      button.fsStyle = BTNS_SEP;
    } else {
      // A blank gap: a button that is never enabled and shows nothing.
      button.iBitmap = I_IMAGENONE;
      button.idCommand = kFirstGapCommand + gaps++;
      button.fsStyle = BTNS_BUTTON;
      button.iString = -1;
    }
    items.push_back(button);
  }
  SendMessageA(toolbar_, TB_ADDBUTTONSA, items.size(), reinterpret_cast<LPARAM>(items.data()));
  // Widths are set one by one after the buttons exist, because gaps are narrower or wider than the
  // size given to TB_SETBUTTONSIZE. Without TBIF_BYINDEX the items are found by command number.
  TBBUTTONINFOA size{};
  size.cbSize = sizeof size;
  size.dwMask = TBIF_SIZE;
  for (int b = 0; b < kButtonCount; ++b) {
    size.cx = static_cast<WORD>(buttonWidth);
    SendMessageA(toolbar_, TB_SETBUTTONINFOA,
                 static_cast<WPARAM>(commandOf(static_cast<Button>(b))),
                 reinterpret_cast<LPARAM>(&size));
  }
  for (int g = 0; g < gaps; ++g) {
    size.cx = static_cast<WORD>(context_.px(kBlankGap));
    SendMessageA(toolbar_, TB_SETBUTTONINFOA, static_cast<WPARAM>(kFirstGapCommand + g),
                 reinterpret_cast<LPARAM>(&size));
  }

  // Shortcut b belongs to button b, so both tables must keep the same order.
  std::array<ACCEL, kButtonCount> keys{};
  for (int b = 0; b < kButtonCount; ++b) {
    keys[static_cast<size_t>(b)] =
        acceleratorOf(kButtonShortcuts[static_cast<size_t>(b)], static_cast<Button>(b));
  }
  accelerators_ = CreateAcceleratorTableA(keys.data(), kButtonCount);
}

// Asks the control, so the answer is the state that create or the last refresh left there.
bool Toolbar::enabled(int command) const {
  return SendMessageA(toolbar_, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
}

// Does nothing while the revision is the one already shown. The states are set first, since the
// hot button's state is read back afterwards.
void Toolbar::refresh(const Buttons& buttons) {
  if (buttons.revision() == revision_) return;
  revision_ = buttons.revision();
  for (int b = 0; b < kButtonCount; ++b) {
    const auto which = static_cast<Button>(b);
    SendMessageA(toolbar_, TB_ENABLEBUTTON, static_cast<WPARAM>(commandOf(which)),
                 MAKELPARAM(buttons.enabled(which) ? TRUE : FALSE, 0));
  }
  // A button disabled under the pointer loses its hot picture and its tooltip.
  const auto hot = static_cast<int>(SendMessageA(toolbar_, TB_GETHOTITEM, 0, 0));
  TBBUTTON button{};
  // The hot item is a position in the row, or -1 for none, so the button is fetched by position
  // and not by command.
  if (hot >= 0 &&
      SendMessageA(toolbar_, TB_GETBUTTON, static_cast<WPARAM>(hot),
                   reinterpret_cast<LPARAM>(&button)) &&
      !(button.fsState & TBSTATE_ENABLED)) {
    SendMessageA(toolbar_, TB_SETHOTITEM, static_cast<WPARAM>(-1), 0);
    if (const auto tips = reinterpret_cast<HWND>(SendMessageA(toolbar_, TB_GETTOOLTIPS, 0, 0))) {
      SendMessageA(tips, TTM_POP, 0, 0);
    }
  }
}

bool Toolbar::notify(const NMHDR& header, LPARAM lParam, LRESULT& result) {
  switch (header.code) {
    case TTN_GETDISPINFOA:
    case TTN_GETDISPINFOW: {
      const auto command = static_cast<int>(header.idFrom);
      std::string text;
      // For a gap or another unknown number the text stays empty, and the tooltip control then
      // shows nothing.
      if (isButtonCommand(command)) {
        text = std::string(
            buttonTooltip(static_cast<Button>(command - kFirstButtonCommand), enabled(command)));
      }
      if (header.code == TTN_GETDISPINFOA) {
        auto& info = *reinterpret_cast<NMTTDISPINFOA*>(lParam);
        // The text goes into the buffer inside the structure, so it outlives the local string. Its
        // size is passed in characters, hence the division in the wide case.
        info.lpszText = info.szText;
        copyText(text, info.szText, nullptr, static_cast<int>(sizeof info.szText));
      } else {
        auto& info = *reinterpret_cast<NMTTDISPINFOW*>(lParam);
        info.lpszText = info.szText;
        copyText(text, nullptr, info.szText,
                 static_cast<int>(sizeof info.szText / sizeof info.szText[0]));
      }
      result = 0;
      return true;
    }
    case TBN_HOTITEMCHANGE: {
      if (header.hwndFrom != toolbar_) return false;
      const auto& change = *reinterpret_cast<const NMTBHOTITEM*>(lParam);
      // Nonzero keeps a disabled button from becoming hot.
      result = !(change.dwFlags & HICF_LEAVING) && isButtonCommand(change.idNew) &&
                       !enabled(change.idNew)
                   ? 1
                   : 0;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace qs::win
