// What only Windows has of file access: files opened without sharing, and a module that
// another program holds open (the game, an editor) cannot be replaced.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

using test::readFile;
using test::TempDir;

// A handle held as another program would hold it.
class OtherProgram {
 public:
  OtherProgram(const std::string& path, DWORD access, DWORD share)
      : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherProgram() {
    if (opened()) CloseHandle(handle_);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(FileSharing, AModuleIsReadWithoutSharing) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", "TES3");
  {
    const OtherProgram game(module, GENERIC_READ, 0);
    ASSERT_TRUE(game.opened());
    EXPECT_THROW(systemFileSystem().openRead(module), FileError);
  }
  const auto input = systemFileSystem().openRead(module);
  const OtherProgram writer(module, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(writer.opened()) << "another program could write the module while it is read";
}

TEST(FileSharing, AModuleHeldOpenByAnotherProgramIsNotReplaced) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", "old module");
  const std::string temp = dir.write("tempfile.tmp", "patched module");
  {
    const OtherProgram game(module, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(game.opened());
    EXPECT_THROW(systemFileSystem().replace(temp, module), FileError);
    EXPECT_EQ(readFile(module), "old module");
    EXPECT_EQ(readFile(temp), "patched module");
  }
  systemFileSystem().replace(temp, module);
  EXPECT_EQ(readFile(module), "patched module");
}

TEST(FileSharing, AModuleOneRunHoldsIsBusyToAnotherAndAFolderIsNoModule) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", "TES3");
  {
    const auto held = systemFileSystem().openHeld(module);
    EXPECT_THROW(systemFileSystem().openHeld(module), FileBusy);
  }
  EXPECT_NO_THROW(systemFileSystem().openHeld(module));
  const std::string folder = dir.file("Folder.esp");
  std::filesystem::create_directory(folder);
  try {
    systemFileSystem().openRead(folder);
    ADD_FAILURE() << "a folder was opened as a module";
  } catch (const FileError& error) {
    EXPECT_EQ(error.reason(), kNotRegularFile);
  }
}

TEST(FileSharing, TheTimeIsSetWhileAnotherProgramReadsTheModule) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", "module");
  const OtherProgram reader(module, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(reader.opened());
  const FileTime time{1'061'769'600, 0};
  systemFileSystem().setLastWrite(module, time);
  EXPECT_EQ(systemFileSystem().status(module).lastWrite, time);
}

}  // namespace
}  // namespace qs
