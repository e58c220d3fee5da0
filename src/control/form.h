#pragma once
// TForm1: the one form. It owns every model and table of the program and carries out
// each command; the window only shows the models and forwards clicks. Its operations
// keep the names they have in the behaviour, so a reader can find each one there.

#include <optional>
#include <string>
#include <vector>

#include "control/buttons.h"
#include "control/module_tree.h"
#include "control/openmw_places.h"
#include "control/presenter.h"
#include "control/services.h"
#include "control/status_bar.h"
#include "control/toolkit.h"
#include "module/read_stream.h"
#include "module/report_list.h"
#include "module/tables.h"
#include "module/walk_observer.h"
#include "patch/rewriter.h"
#include "platform/code_page.h"
#include "platform/shared_bytes.h"

namespace qs {

struct CheckSteps;

enum class MouseButton { Left, Right, Middle };

class TForm1 : private WalkObserver {
 public:
  TForm1(Toolkit& toolkit, Services services);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Start-up.
  void FormCreate();

  // Toolbar commands; a disabled button's click does nothing.
  void TBItem1Click();  // Open File(s)
  void TBItem2Click();  // Open Folder
  void TBItem3Click();  // Open Active Plugins
  void TBItem4Click();  // Scan Modules
  void TBItem5Click();  // Patch Modules
  // A click on a toolbar button, as the window forwards it: ignored when the button is
  // disabled; a failure that no step handles is shown in the error box and the buttons go
  // back to the states they had before the command began.
  void click(Button button);
  // Paths handed to the window, on its command line or dropped onto it: each folder added
  // in turn as Open Folder adds the one chosen, then the other paths together as Open
  // File(s) adds its choice.
  // Ignored while Open File(s) is disabled (a run is under way); a failure is shown in the
  // error box and the buttons go back to the states they had.
  void addHandedPaths(const std::vector<std::string>& paths);
  // Whether a drop would be taken now: the window shows the drag as refused when not.
  bool takesHandedPaths() const { return buttons.enabled(TBItem1); }

  // The tree's three fixed nodes, made once at start-up: the root "TES Modules" (expanded)
  // with the groups "Plugins" and "Saves".
  void buildFixedNodes();
  // Tree popup and mouse; both popup commands do nothing while running().
  void Removefromlist1Click();
  void RemoveAll1Click();
  // `nodeAtPoint` is the node row under the pointer, or null where there is none.
  void TreeView1MouseDown(MouseButton button, TreeNode* nodeAtPoint);

  // Whether a scan or a patch run is under way (its loop may be pumping events).
  bool running() const { return running_; }
  // A close of the window during a run: the module in hand finishes, then the run ends.
  void requestClose() { closeRequested_ = true; }
  bool closeRequested() const { return closeRequested_; }
  // The window asks to close: true when it may now; during a run the close waits for it.
  bool closeQuery() {
    if (!running_) return true;
    requestClose();
    return false;
  }
  // After a command's event: a close that waited for the run is due now.
  bool closeDue() const { return closeRequested_ && !running_; }

  // Operations that the commands are built of.
  void Getreg();
  void Populate();
  void populateFrom(const std::string& folder);  // Populate's search of one folder
  void Getini();
  void loadReferenceFile();
  void Scan();
  bool Scan2();  // false when the module could not be opened: Save must not run
  bool Save();   // true when the module was rewritten
  void Antifreeze() override;
  static bool IsDuplicateName(const TreeNode* node, std::string_view path, bool compareNode);

  // The models, visible and hidden.
  ModuleTree TreeView1;
  TreeNode* RootNode = nullptr;
  TreeNode* PluginsNode = nullptr;
  TreeNode* SavesNode = nullptr;
  ReportList lvdisplay;
  ReportList lvpatch;
  ModuleIndex index;  // lvsource and lvdata
  RefTable lvref;
  Buttons buttons;
  StatusBar mxStatusBar1;
  ReadStream ModuleStream;

  std::string InstallPath;
  // The code page of the game's texts, read with InstallPath: what the window shows module
  // bytes in and what Morrowind.ini's plugin names are turned from.
  CodePage GameCodePage = kDefaultCodePage;
  int ScanIndex = 0;
  int PatchIndex = 0;
  std::string folderDialogFolder;  // PBFolderDialog1's Folder
  std::string openDialogFolder;    // o1's initial folder

  Toolkit& toolkit() { return toolkit_; }
  Services& services() { return services_; }

 private:
  // WalkObserver, for Loadsource and Loaddat.
  void setProgressMax(int64_t max) override { progress_.walkStarts(max); }
  void setProgressPosition(int64_t position) override { progress_.walked(position); }
  void bytesRead(int64_t done, int64_t size) override {
    if (done == 0) {
      progress_.readStarts(size);
    } else {
      progress_.read(done);
      Antifreeze();
    }
  }
  void disableButtons() override {
    buttons.disableAll();
    letLastModuleGo();
  }
  void stillWorking() override { Antifreeze(); }

  // Appends a module node to a group unless the group holds the path already (ASCII case
  // ignored) and expands the group; true when it was added.
  bool addModule(TreeNode* group, const std::string& path);
  // Open File(s)'s handling of the files chosen: by extension into a group, then the
  // buttons and the lists as after any choice.
  void addChosenFiles(const std::vector<std::string>& files);
  // Getini's fallback: the open engine's plugins under "Plugins"; false when it has no
  // configuration.
  bool addOpenMwPlugins();
  // GameCodePage from now on, and the order of the lists and of lvref with it: lvref is
  // loaded again when the order changes.
  void useCodePage(CodePage codePage);
  // What Scan and Scan2 do around the walk: `action` and the file name as the status
  // text before it, the progress back to 0 after it.
  CheckSteps statusSteps(std::string_view action);
  // Runs `open` (which opens and indexes a module, true when it opened) with every button
  // off, since events run while the module is read; when it does not open, the buttons
  // get back the states they had.
  template <typename Open>
  bool withButtonsOff(Open&& open) {
    const Buttons::States before = buttons.states();
    buttons.disableAll();
    lastModule_ = index.bytes;
    const bool opened = open();
    lastModule_.reset();
    if (!opened) buttons.restore(before);
    return opened;
  }
  // Once a new walk has let go of the tables of the module indexed before, its bytes go on a
  // thread beside the pump: unmapping 150 MB (its pages dropped) or freeing a copy that large
  // takes tens of milliseconds.
  void letLastModuleGo();
  SharedBytes lastModule_;

  Toolkit& toolkit_;
  Services services_;
  ModuleProgress progress_{mxStatusBar1};
  // The open engine's encoding=, once its content list gave the tree its plugins; it names
  // the code page where no prefix does.
  std::optional<CodePage> contentListCodePage_;
  bool running_ = false;
  bool closeRequested_ = false;
  // The module whose tables Scan2 has just built and what it saw of it; Save uses them
  // once, so no module is ever rebuilt from another one's tables.
  std::optional<ModuleSnapshot> patchSeen_;
  std::string patchPath_;
  // The plugins that Open Active Plugins took and the list they came from: a patch run tells
  // when that list cannot load the master its patched plugins gain.
  struct ActiveList {
    std::string installPath;             // the game's, for Morrowind.ini's list
    std::optional<OpenMwConfig> openMw;  // the open engine's configuration, for its list
    std::vector<std::string> plugins;
  };
  std::optional<ActiveList> activeList_;
  // The text of the box that follows the patch summary, when the active list cannot load the
  // master that `rewritten` now ask for.
  std::optional<std::string> masterWarning(const std::vector<std::string>& rewritten);
  // Whether a fresh check finds `path` a module that needs no patch (another run patched it).
  bool needsNothingNow(const std::string& path);
};

}  // namespace qs
