// Writes the README's picture of the Windows window: QSPatcher.exe under Wine after a scan
// of the same four sample modules as the Linux picture, driven as the window tests drive it.
// Usage: make_screenshot_windows OUT.png

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "support/module_writer.h"
#include "ui_win32/control_ids.h"
#include "window_driver.h"

namespace {

using qs::test::Book;

std::string sampleModule(const std::vector<Book>& books) {
  std::string bytes = qs::test::headerRecord("sample");
  for (const Book& book : books) bytes += qs::test::bookRecord(book);
  bytes += qs::test::record("MISC", qs::test::subrecord("NAME", qs::test::z("misc_quill")));
  return bytes;
}

Book book(std::string id, std::string model, std::string name, bool scripted) {
  Book b;
  b.id = std::move(id);
  b.model = std::move(model);
  b.name = std::move(name);
  if (scripted) b.script = "qs_sample_script";
  return b;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.string().c_str(), "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_screenshot_windows OUT.png\n");
    return 2;
  }
  try {
    // The tree shows full paths: a folder of a fixed name keeps the picture the same.
    const std::filesystem::path dir = "C:\\QS Patcher sample";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    write(
        dir / "Balmora Library.esp",
        sampleModule({book("bk_balmora_01", "m\\Text_Octavo_01.nif", "Guide to Balmora", false),
                      book("bk_balmora_02", "m\\Text_Folio_02.nif", "The Real Barenziah", false)}));
    write(dir / "Vivec Scriptorium.esp",
          sampleModule({book("bk_vivec_01", "m\\Text_Quarto_01.nif", "Sermons", true)}));
    write(dir / "Sadrith Mora Books.esp",
          sampleModule({book("bk_sadrith_01", "m\\Text_Scroll_01.nif", "A Scroll", false)}));
    write(dir / "Quicksave.ess",
          sampleModule({book("bk_save_01", "m\\Text_Parchment_01.nif", "Notes", false)}));

    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    qs::test::win::WindowDriver window(
        (std::filesystem::path(self).parent_path() / "QSPatcher.exe").string());
    if (!window.form() || !window.waitIdle()) throw std::runtime_error("no window");
    window.click(qs::TBItem1);
    window.chooseFiles(dir.string(), {"Balmora Library.esp", "Vivec Scriptorium.esp",
                                      "Sadrith Mora Books.esp", "Quicksave.ess"});
    if (!window.waitIdle()) throw std::runtime_error("the open-file dialog stayed");
    window.click(qs::TBItem4);
    const auto box = window.waitForBox("Information");
    if (!box) throw std::runtime_error("no result box");
    window.press(*box, IDOK);
    if (!window.waitIdle()) throw std::runtime_error("the box stayed");
    // No hot button or tooltip in the picture.
    SetCursorPos(0, 0);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &move, sizeof move);
    PostMessageA(window.control(qs::win::kToolbarId), WM_MOUSELEAVE, 0, 0);
    Sleep(500);
    const bool written = window.screenshot(argv[1]);
    window.close();
    std::filesystem::remove_all(dir);
    if (!written) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::printf("make_screenshot_windows: wrote %s\n", argv[1]);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_screenshot_windows: %s\n", error.what());
    return 1;
  }
}
