/*
 * Draws the room map for the floor dialogs and turns mouse input into hover marks and clicks.
 * RoomIconList loads the pictures that every drawing step indexes by RoomIcon. DrawBaseMap paints
 * tiles and role icons into the back buffer, and DrawFrontBuffer copies that buffer and adds the
 * selection and hover marks. RoomMapView::UpdateBuffers runs both at each paint, but redraws the
 * base map only on the first paint or when Dirty is set. The view reads the floor, the selected
 * room and the icons through pointers given to SetFloor, so it draws nothing until both the floor
 * and the icons are set.
 */
#include "floors/room_map_view.h"

#include <QMouseEvent>
#include <QPaintEvent>

#include "platform/vcl/application.h"
#include "platform/vcl/window_helpers.h"

// The pictures live in a static library: their registration must be pulled in by name.
static void InitRoomIconPictures() { Q_INIT_RESOURCE(pictures); }

namespace floors {

RoomIconList::RoomIconList() {
    InitRoomIconPictures();
    // Every index gets a slot even if its picture fails to load, so positions keep matching the
    // RoomIcon values.
    for (int i = 0; i < kRoomIconCount; ++i) {
        QImage image(QString(":/pictures/room_icon_%1.png").arg(i));
        images_.push_back(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

void RoomIconList::Draw(QPainter& painter, int x, int y, int index) const {
    if (index < 0 || index >= Count()) return;
    painter.drawImage(x, y, images_[static_cast<std::size_t>(index)]);
}

// The first matching role wins. For example, a cell that is both Shop and Secret shows the shop
// icon, and a boss cell never shows its item icon.
int RoleIcon(const RoomRoles& r, int cell) {
    auto is = [&](Role role) { return RoleCell(r, role) == cell; };
    if (is(Role::Boss1) || is(Role::Boss2)) return kIconBoss;
    if (is(Role::Item1) || is(Role::Item2)) return kIconItem;
    if (is(Role::Shop)) return kIconShop;
    if (is(Role::Secret)) return kIconSecret;
    if (is(Role::TopSecret)) return kIconTopSecret;
    if (is(Role::Curse)) return kIconCurse;
    if (is(Role::Sacrifice)) return kIconSacrifice;
    if (is(Role::Library)) return kIconLibrary;
    if (is(Role::Arcade)) return kIconArcade;
    if (is(Role::Challenge)) return kIconChallenge;
    if (is(Role::BossChallenge)) return kIconBossChallenge;
    return -1;
}

void DrawBaseMap(QImage& buffer, const FloorSnapshot& floor, const RoomIconList& icons) {
    QPainter p(&buffer);
    p.fillRect(buffer.rect(), QColor(kBackgroundColour));
    const QColor black(Qt::black);
    for (int i = 0; i < kGridCells; ++i) {
        QRgb brush;
        // The tile colour goes by precedence: the current room first, then an empty value "0",
        // then a visited mark, then a plain room.
        if (i == floor.CurrentRoom)
            brush = kCurrentRoomColour;
        else if (floor.RoomValues[i] == "0")
            brush = kBackgroundColour;
        else if (!floor.VisitedMarks[i].empty())
            brush = kVisitedRoomColour;
        else
            brush = kRoomColour;
        const QPoint at = TileCorner(i);
        const int x = at.x(), y = at.y();
        p.fillRect(x, y, kTileWidth, kTileHeight, QColor(brush));
        // The outline of a rectangle from (x, y) to (x + 29, y + 13), right and bottom edges
        // excluded: the tile keeps a strip of its own colour on its right and bottom.
        const int w = kTileWidth - 1, h = kTileHeight - 1;
        p.fillRect(x, y, w, 1, black);
        p.fillRect(x, y + h - 1, w, 1, black);
        p.fillRect(x, y, 1, h, black);
        p.fillRect(x + w - 1, y, 1, h, black);

        icons.Draw(p, x, y, RoleIcon(floor.RoomRoles, i));
        // The mini-boss icon is drawn after the role icon, so a cell with both roles shows both.
        if (RoleCell(floor.RoomRoles, Role::Miniboss) == i) icons.Draw(p, x, y, kIconMiniboss);
    }
}

void DrawFrontBuffer(QImage& front, const QImage& back, std::int32_t selectedRoom,
                     std::optional<QPoint> hover, const RoomIconList& icons) {
    QPainter p(&front);
    // Source mode copies the base map exactly; SourceOver is then restored so that the icons'
    // alpha blends over it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, back);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // This check rejects -1 and any selection outside the 10 x 8 grid, so nothing is marked for
    // it.
    if (IsGridCell(selectedRoom)) {
        const QPoint at = TileCorner(selectedRoom);
        icons.Draw(p, at.x(), at.y(), kIconSelection);
    }
    if (hover) {
        // Floor division, so a position left of or above the map marks no tile inside it.
        auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        // With x = -5 the mark goes to x = -30, outside the map; truncating division would have
        // put it on column 0.
        icons.Draw(p, floorDiv(hover->x(), kTileWidth) * kTileWidth,
                   floorDiv(hover->y(), kTileHeight) * kTileHeight, kIconHover);
    }
}

RoomMapView::RoomMapView(QWidget* parent) : QWidget(parent) {
    // Opaque: the paint covers the whole box, nothing is erased beneath it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFixedSize(kMapWidth, kMapHeight);
}

void RoomMapView::SetFloor(const FloorSnapshot* floor, const std::int32_t* selectedRoom,
                           const RoomIconList* icons) {
    floor_ = floor;
    // Only the pointers are kept, so a new SelectedRoom shows at the next paint. A change to the
    // floor shows only once Dirty is set.
    selectedRoom_ = selectedRoom;
    icons_ = icons;
}

int RoomMapView::CellUnderPointer() const {
    // With HoverX 95 and HoverY 30, the cell is 95/30 + (30/14)*10 = 3 + 20 = 23.
    return HoverX / kTileWidth + (HoverY / kTileHeight) * kGridColumns;
}

void RoomMapView::PaintBox1MouseMove(QObject*, int X, int Y) {
    HoverActive = true;
    HoverX = X;
    HoverY = Y;
    repaint();  // at once, not deferred
}

void RoomMapView::PaintBox1MouseLeave(QObject*) { HoverActive = false; }

void RoomMapView::UpdateBuffers() {
    // Without a floor or icons no buffer exists, and paintEvent fills the box with the background
    // colour instead.
    if (!floor_ || !icons_) return;
    if (!MapBackBuffer || !MapFrontBuffer) {
        // The buffers take the widget's size; the constructor fixes that size, so they never need
        // resizing.
        MapBackBuffer = QImage(width(), height(), QImage::Format_RGB888);
        MapFrontBuffer = QImage(width(), height(), QImage::Format_RGB888);
        DrawBaseMap(*MapBackBuffer, *floor_, *icons_);
        Dirty = false;
    } else if (Dirty) {
        DrawBaseMap(*MapBackBuffer, *floor_, *icons_);
        Dirty = false;
    }
    // A missing selection pointer becomes -1, which marks no tile.
    DrawFrontBuffer(*MapFrontBuffer, *MapBackBuffer, selectedRoom_ ? *selectedRoom_ : -1,
                    HoverActive ? std::optional<QPoint>(QPoint(HoverX, HoverY)) : std::nullopt,
                    *icons_);
}

void RoomMapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    UpdateBuffers();
    if (MapFrontBuffer)
        p.drawImage(0, 0, *MapFrontBuffer);
    else
        p.fillRect(rect(), QColor(kBackgroundColour));
}

void RoomMapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    vcl::Guarded([&] { PaintBox1MouseMove(this, at.x(), at.y()); });
}

void RoomMapView::mousePressEvent(QMouseEvent* event) {
    // Any non-left press clears the flag. A left press, then a right press, then a left release
    // therefore gives no click.
    pressed_ = event->button() == Qt::LeftButton;
}

// A click is a left press and release over the box, as the VCL's OnClick.
void RoomMapView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // The flag is cleared on every release, so each click needs a new press.
    pressed_ = false;
    if (click && OnClick) vcl::Guarded([this] { OnClick(this); });
}

void RoomMapView::leaveEvent(QEvent*) {
    vcl::Guarded([this] { PaintBox1MouseLeave(this); });
}

}  // namespace floors
