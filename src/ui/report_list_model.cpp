#include "ui/report_list_model.h"

#include <limits>
#include <utility>

namespace qs::ui {

ReportListModel::ReportListModel(const ReportList& list, Decoder decode, QObject* parent)
    : QAbstractTableModel(parent),
      list_(list),
      decode_(std::move(decode)),
      revision_(list.revision()) {
  rows_ = static_cast<int>(list_.rowCount());
}

bool ReportListModel::refresh(Refresh how, bool turn) {
  // Emptied while it waits: drawing the rows it had would read them in order.
  if (rowsWait(how, list_) || (!turn && rowsGone(static_cast<size_t>(rows_), list_))) {
    if (rows_ == 0 && revision_ == kRowsWait) return false;
    revision_ = kRowsWait;
    takeRows(0);
    return true;
  }
  if (list_.revision() == revision_ || !turn) return false;
  revision_ = list_.revision();
  takeRows(static_cast<int>(std::min<size_t>(list_.rowCount(), std::numeric_limits<int>::max())));
  return true;
}

void ReportListModel::takeRows(int rows) {
  // The rows go and come as rows, never as a reset: a reset takes the header's sections
  // down and up again, which lays them out and repaints them though the columns stay.
  if (rows_ > 0) {
    beginRemoveRows({}, 0, rows_ - 1);
    rows_ = 0;
    endRemoveRows();
  }
  if (rows > 0) {
    beginInsertRows({}, 0, rows - 1);
    rows_ = rows;
    endInsertRows();
  }
}

int ReportListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.captions().size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const auto row = static_cast<size_t>(index.row());
  // A handler that ran inside a pump may have emptied the list since the last refresh.
  if (row >= list_.rowCount()) return {};
  return decode_(list_.cell(row, static_cast<size_t>(index.column())));
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
      static_cast<size_t>(section) >= list_.captions().size()) {
    return {};
  }
  // Captions are decoded as UTF-8 here; only the cells go through decode_.
  return QString::fromStdString(list_.captions()[static_cast<size_t>(section)]);
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace qs::ui
