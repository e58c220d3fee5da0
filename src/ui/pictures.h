#pragma once
// The program's own pictures, drawn as SVG in the resources: the five toolbar pictures
// (TBImageList1) with their disabled (TBImageList2) and highlighted (TBImageList3) forms,
// the tree's two (ImageList1) and the program icon. They are rendered here, so that no
// image plugin is needed at run time.

#include <QIcon>
#include <QPixmap>

#include "control/buttons.h"
#include "control/form_layout.h"

namespace qs::ui {

// Normal, Disabled and Active (under the pointer) forms of one button's picture.
QIcon toolbarIcon(Button button);
// ImageList1's picture at `index` (0 group and module nodes, 1 the root); null past the end.
QPixmap treePicture(int index);
// The tree's picture of a node, with the selected picture as its Selected form.
QIcon treeIcon(int imageIndex, int selectedIndex);
// 48, 32 and 16 pixel forms.
QIcon programIcon();
// A picture of the resources rendered at `size` pixels (times the screen's pixel ratio).
QPixmap renderPicture(const QString& resource, int size);

}  // namespace qs::ui
