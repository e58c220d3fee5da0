#pragma once
// A ReportList (lvdisplay, lvpatch) as a Qt table model, in the list's own order. The
// model takes in the list's rows only on refresh(), all at once, so a list that a walk
// refills at 100,000 rows costs the view nothing per row; between refreshes it answers
// from what it last took in and never reads past the rows the list holds now.

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <string_view>

#include "control/presenter.h"
#include "module/report_list.h"

namespace qs::ui {

class ReportListModel : public QAbstractTableModel {
 public:
  using Decoder = std::function<QString(std::string_view)>;
  ReportListModel(const ReportList& list, Decoder decode, QObject* parent = nullptr);

  // True when the list had changed and the model took its rows in, at its turn (`turn`,
  // ListRefresh's), or showed none since rows it showed are gone.
  bool refresh(Refresh how = Refresh::Full, bool turn = true);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void takeRows(int rows);
  const ReportList& list_;
  Decoder decode_;
  // The shown revision while the rows wait for a full refresh; no list reaches it.
  static constexpr uint64_t kRowsWait = UINT64_MAX;
  uint64_t revision_;
  int rows_ = 0;
};

}  // namespace qs::ui
