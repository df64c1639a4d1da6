#pragma once

#include <QListView>
#include <QString>

#include <vector>

namespace kes {

class DegreeModel;

// The degrees a polynomial fit may take, " 1 Linear", " 2", " 3", ... (degree k written with one
// leading blank), as a multi-select list. Its model writes an entry's text only when the entry
// is shown or read, so a table of 10^5 rows offers its 99,999 degrees as fast and in as little
// memory as five.
class DegreeList : public QListView {
public:
    explicit DegreeList(QWidget* parent = nullptr);

    // Entries " 1 Linear" to " " + count, none selected and none current; at least the first.
    void fill(int count);
    int count() const;
    QString text(int row) const;

    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    // The selected entries, first to last.
    std::vector<int> selected_rows() const;
    // The entry that has the focus, selected or not; -1 for none.
    int currentRow() const;
    void setCurrentRow(int row, QItemSelectionModel::SelectionFlags command);

private:
    DegreeModel* model_;
};

}  // namespace kes
