#pragma once
// The toolkit with real widgets: Qt message boxes captioned and equipped as the behaviour
// gives them, Qt's own file and folder dialogs (the same on every platform, and reachable
// by tests through their widgets), and the message pump behind Antifreeze, throttled by the
// form's PumpThrottle.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "control/presenter.h"

class QFileDialog;

namespace qs::ui {

// The open-file dialog's filters, as shown; each description holds its patterns.
QStringList openFileFilters();
// The patterns of a filter description as Windows reads them: "*.esp;*.ess" is two,
// and "*.*" takes every name, with or without a dot.
QStringList filterPatterns(const QString& filter);

class QtToolkit : public Toolkit {
 public:
  using Refresh = qs::Refresh;
  // Boxes and dialogs open over `parent`; `refresh` runs before pending events and boxes,
  // `afterBox` once a box or dialog has closed.
  void attach(QWidget* parent, std::function<void(Refresh)> refresh,
              std::function<void()> afterBox = {});

  void showPlain(std::string_view text) override;
  void showInformation(std::string_view text) override;
  Answer confirm(std::string_view text) override;
  void showError(std::string_view text) override;
  std::optional<std::vector<std::string>> openFiles(const std::string& initialFolder) override;
  bool browseFolder(std::string& folder) override;
  void pumpEvents() override;
  void handlerStarts() override;

 protected:
  void refreshWindow(Refresh how = Refresh::Full);
  void boxClosed();
  QWidget* parent() const { return parent_; }

 private:
  QPointer<QWidget> parent_;
  std::function<void(Refresh)> refresh_;
  std::function<void()> afterBox_;
  PumpThrottle pump_;
};

}  // namespace qs::ui
