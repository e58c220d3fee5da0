#pragma once
// The toolkit with real widgets: Qt message boxes captioned and equipped as the behaviour
// gives them, Qt's own file and folder dialogs (the same on every platform, and reachable
// by tests through their widgets), and the message pump behind Antifreeze, which lets
// pending events run at most once every kPumpInterval milliseconds, for at most
// kPumpBudget milliseconds.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "control/toolkit.h"

class QFileDialog;

namespace qs::ui {

inline constexpr int kPumpInterval = 10;
inline constexpr int kPumpBudget = 5;

// The open-file dialog's filters, as shown; each description holds its patterns.
QStringList openFileFilters();
// The patterns of a filter description as Windows reads them: "*.esp;*.ess" is two,
// and "*.*" takes every name, with or without a dot.
QStringList filterPatterns(const QString& filter);

class QtToolkit : public Toolkit {
 public:
  // How far the window is brought up to its models: before a box everything; before
  // pending events run inside a walk, long lists may wait for their next turn.
  enum class Refresh { Full, Live };
  // Boxes and dialogs open over `parent`; `refresh` runs before pending events and boxes.
  void attach(QWidget* parent, std::function<void(Refresh)> refresh);

  void showPlain(std::string_view text) override;
  void showInformation(std::string_view text) override;
  Answer confirm(std::string_view text) override;
  void showError(std::string_view text) override;
  std::optional<std::vector<std::string>> openFiles(const std::string& initialFolder) override;
  bool browseFolder(std::string& folder) override;
  void pumpEvents() override;

 protected:
  void refreshWindow(Refresh how = Refresh::Full);
  QWidget* parent() const { return parent_; }

 private:
  QPointer<QWidget> parent_;
  std::function<void(Refresh)> refresh_;
  std::optional<int64_t> lastPump_;  // milliseconds, when the last pump ended
};

}  // namespace qs::ui
