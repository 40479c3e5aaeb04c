#pragma once
// The room map of the floor dialogs: a 300 x 112 paint box showing the 10 x 8 cells of the
// floor snapshot as 30 x 14 tiles with room icons, a selection mark and a hover mark. The base
// map (tiles and icons) is kept in MapBackBuffer and drawn again only when stale; every paint
// copies it to MapFrontBuffer, adds the marks and puts that on the screen in one piece.

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "floors/core/floor_snapshot.h"

namespace floors {

inline constexpr int kTileWidth = 30;
inline constexpr int kTileHeight = 14;
inline constexpr int kMapWidth = kTileWidth * kGridColumns;  // 300
inline constexpr int kMapHeight = kTileHeight * kGridRows;   // 112

// The map's colours.
inline constexpr QRgb kBackgroundColour = 0x1B1818;
inline constexpr QRgb kCurrentRoomColour = 0xF7F7F7;
inline constexpr QRgb kVisitedRoomColour = 0x737373;
inline constexpr QRgb kRoomColour = 0x373737;

// The room icons, by index.
enum RoomIcon : int {
    kIconArcade = 0,
    kIconBoss = 1,
    kIconBossChallenge = 2,
    kIconChallenge = 3,
    kIconCurse = 4,
    kIconItem = 5,
    kIconLibrary = 6,
    kIconMiniboss = 7,
    kIconSacrifice = 8,
    kIconSecret = 9,
    kIconShop = 10,
    kIconTopSecret = 11,
    kIconHover = 12,
    kIconSelection = 13,
};
inline constexpr int kRoomIconCount = 14;

// The main window's room icon list: fourteen 30 x 14 pictures with alpha, drawn transparently.
class RoomIconList {
  public:
    // Loads our pictures from the program's resources.
    RoomIconList();
    explicit RoomIconList(std::vector<QImage> images) : images_(std::move(images)) {}

    int Count() const { return static_cast<int>(images_.size()); }
    const QImage& Image(int index) const { return images_.at(static_cast<std::size_t>(index)); }
    // An index the list does not hold draws nothing.
    void Draw(QPainter& painter, int x, int y, int index) const;

  private:
    std::vector<QImage> images_;
};

// The top left corner of a cell's tile.
inline QPoint TileCorner(int cell) {
    return {(cell % kGridColumns) * kTileWidth, (cell / kGridColumns) * kTileHeight};
}

// The icon of a cell's first role, in the map's order of precedence; -1 for none. The
// mini-boss mark is drawn over it separately.
int RoleIcon(const RoomRoles& roles, int cell);

// The base map: background, tiles and room icons.
void DrawBaseMap(QImage& buffer, const FloorSnapshot& floor, const RoomIconList& icons);
// The front buffer: the base map, the selection mark on a selected grid cell, the hover mark
// on the tile under the pointer.
void DrawFrontBuffer(QImage& front, const QImage& back, std::int32_t selectedRoom,
                     std::optional<QPoint> hover, const RoomIconList& icons);

class RoomMapView : public QWidget {
    Q_OBJECT
  public:
    explicit RoomMapView(QWidget* parent = nullptr);

    // What the map shows; the dialog owns both and sets them before the first paint.
    void SetFloor(const FloorSnapshot* floor, const std::int32_t* selectedRoom,
                  const RoomIconList* icons);

    bool HoverActive = false;
    int HoverX = 0;
    int HoverY = 0;
    std::optional<QImage> MapBackBuffer;
    std::optional<QImage> MapFrontBuffer;
    // Set by the floor editor after an edit: the base map is drawn again at the next paint.
    bool Dirty = false;

    // The cell under the last pointer position (a click has no position of its own). May lie
    // outside the grid when the pointer was dragged off the map.
    int CellUnderPointer() const;

    // Handlers, also callable by tests.
    void PaintBox1MouseMove(QObject* Sender, int X, int Y);
    void PaintBox1MouseLeave(QObject* Sender);
    // Brings both buffers up to date (creating them at the first paint).
    void UpdateBuffers();

    std::function<void(QObject* sender)> OnClick;

    QSize sizeHint() const override { return {kMapWidth, kMapHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    const FloorSnapshot* floor_ = nullptr;
    const std::int32_t* selectedRoom_ = nullptr;
    const RoomIconList* icons_ = nullptr;
    bool pressed_ = false;
};

}  // namespace floors
