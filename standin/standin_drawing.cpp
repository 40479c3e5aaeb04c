// The stand-in movie's picture: the floor, the player, the calls received, the texts of
// displayTextInfo and a moving animation.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "items/core/item_table.h"
#include "platform/flash/stage_layout.h"
#include "platform/vcl/window_helpers.h"
#include "standin/standin_movie_class.h"

namespace standin {

namespace {

constexpr double kStageWidth = 800;
constexpr double kStageHeight = 600;
constexpr double kRootScale = 125;       // percent: the game's picture fills the stage
constexpr double kMaxRootScale = 10000;  // percent
constexpr double kMaxRootOffset = 100000;

QColor ColorOf(unsigned rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// Drawing: the loader's 800 x 600 stage placed in the area as the player's scale mode says;
// the game's picture inside it is the root clip's, at _root._x, _root._y with _root._xscale,
// _root._yscale, as the host's window modes set them (in no-scale mode the host does the
// scaling that way). At the root's usual 125 % the picture fills the stage.
void StandInMovie::Paint(QPainter& painter, const QRect& area) {
    if (area.width() <= 0 || area.height() <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The whole control shows the movie's background, the stage's surroundings too.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(area, blackBackground_ ? QColor(0, 0, 0) : QColor(0x1C, 0x1A, 0x24));
    painter.setTransform(
        flash::StageTransform(scaleMode_, QSizeF(kStageWidth, kStageHeight), QRectF(area)), true);
    // Anyone can set these (Var Debug): a picture a thousand times off or too small to see
    // is the most they do.
    auto root = [&](const char* path, double usual, double low, double high) {
        const double v = ParseNumber(Var(path)).value_or(usual);
        return std::isfinite(v) ? std::clamp(v, low, high) : usual;
    };
    painter.translate(root("_root._x", 0, -kMaxRootOffset, kMaxRootOffset),
                      root("_root._y", 0, -kMaxRootOffset, kMaxRootOffset));
    painter.scale(root("_root._xscale", kRootScale, 1, kMaxRootScale) / kRootScale,
                  root("_root._yscale", kRootScale, 1, kMaxRootScale) / kRootScale);

    QFont font = painter.font();
    auto setFont = [&](int px, bool bold = false) {
        font.setPixelSize(px);
        font.setBold(bold);
        painter.setFont(font);
    };
    auto text = [&](double x, double y, double width, const QString& s, const QColor& c) {
        painter.setPen(c);
        const QFontMetrics fm(painter.font());
        painter.drawText(QPointF(x, y), fm.elidedText(s, Qt::ElideRight, static_cast<int>(width)));
    };

    setFont(22, true);
    text(20, 32, 500, "Stand-in movie", QColor(0xE8, 0xE4, 0xF0));
    setFont(12);
    if (!loaded_) {
        text(20, 52, 760, "No movie loaded.", QColor(0xA0, 0xA0, 0xB0));
        painter.restore();
        return;
    }
    const QString info = QString("frame %1   floor %2 (%3)   save %4   %5")
                             .arg(FrameNum())
                             .arg(vcl::FromUtf8(Var("_root.chaps")))
                             .arg(floor_.fromHost ? "from the host" : "built-in")
                             .arg(saveName_.empty() ? QString("-") : vcl::FromUtf8(saveName_))
                             .arg(vcl::FromUtf8(appPath_));
    text(20, 52, 760, info, QColor(0xA0, 0xA0, 0xB0));

    // The floor.
    constexpr double gx = 20, gy = 70, cw = 34, ch = 24;
    auto roleColor = [&](int cell) -> std::optional<QColor> {
        const auto& p = floor_.props;
        if (cell == p[5] || cell == p[6]) return QColor(0xC0, 0x30, 0x30);    // boss
        if (cell == p[19] || cell == p[20]) return QColor(0xD8, 0xB0, 0x30);  // treasure
        if (cell == p[4]) return QColor(0x40, 0xA0, 0x50);                    // shop
        if (cell == p[7] || cell == p[8]) return QColor(0x80, 0x50, 0xB0);    // secret
        if (cell == p[9]) return QColor(0xD0, 0x70, 0x20);                    // miniboss
        if (cell == p[10] || cell == p[11] || cell == p[15] || cell == p[16] || cell == p[18])
            return QColor(0x40, 0x80, 0xC0);  // arcade, challenge, curse, sacrifice, library
        return std::nullopt;
    };
    for (int i = 0; i < kCells; ++i) {
        const QRectF r(gx + (i % kColumns) * cw, gy + (i / kColumns) * ch, cw - 2, ch - 2);
        const std::string& cell = floor_.cells[i];
        QColor fill(0x26, 0x24, 0x30);
        if (IsRoom(cell)) {
            if (const auto role = roleColor(i))
                fill = *role;
            else if (IsSecretRoom(cell))
                fill = QColor(0x60, 0x40, 0x88);
            else if (cell == "0.75")
                fill = QColor(0x58, 0x58, 0x60);
            else
                fill = visited_[i] ? QColor(0x90, 0x90, 0x98) : QColor(0x6C, 0x6C, 0x74);
        }
        painter.fillRect(r, fill);
    }
    const QColor player = QColor::fromRgbF(static_cast<float>(red_), static_cast<float>(green_),
                                           static_cast<float>(blue_));
    if (marker_ >= 0 && marker_ < kCells) {
        const QPointF at(gx + (marker_ % kColumns) * cw + (cw - 2) / 2,
                         gy + (marker_ / kColumns) * ch + (ch - 2) / 2);
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(player);
        painter.drawEllipse(at, 7.0, 7.0);
        painter.setBrush(Qt::NoBrush);
    } else {
        text(gx, gy + kRows * ch + 14, 340,
             marker_ == kDevilRoom ? "In the Satan/Angel room (166)"
                                   : "In the \"I Am Error\" room (169)",
             QColor(0xF0, 0xC0, 0x60));
    }

    // The player.
    const QColor plain(0xD8, 0xD8, 0xE0);
    painter.fillRect(QRectF(20, 290, 16, 16), player);
    text(44, 303, 340, "Player", plain);
    text(20, 326, 360,
         QString("Hearts %1/%2   Spirit %3   Luck %4")
             .arg(vcl::FromUtf8(Var("_root.a.player.hp")), vcl::FromUtf8(Var("_root.mhp")),
                  vcl::FromUtf8(Var("_root.armor")), vcl::FromUtf8(Var("_root.luck"))),
         plain);
    text(20, 344, 360,
         QString("Coins %1   Bombs %2   Keys %3")
             .arg(vcl::FromUtf8(Var("_root.coins")), vcl::FromUtf8(Var("_root.bombs")),
                  vcl::FromUtf8(Var("_root.keys"))),
         plain);
    QStringList owned;
    for (const std::string& id : cols_) {
        const int n = ToInt(id, 0);
        owned << (n >= 1 && n <= items::kItemCount ? vcl::FromUtf8(items::ItemNameFromId(n))
                                                   : vcl::FromUtf8(id));
    }
    text(20, 362, 360, "Items: " + (owned.isEmpty() ? QString("none") : owned.join(", ")), plain);
    text(20, 380, 360,
         QString("Trinkets %1, %2   Card/pill %3")
             .arg(vcl::FromUtf8(Var("_root.trix")), vcl::FromUtf8(Var("_root.atrix")),
                  vcl::FromUtf8(Var("_root.pilc"))),
         plain);
    if (!lastNumber_.empty()) text(20, 398, 360, vcl::FromUtf8(lastNumber_), plain);
    // The character and the ten item pools, which challenges and the pool editor change.
    QStringList poolSizes;
    for (const auto& pool : pools_) poolSizes << QString::number(pool.size());
    text(20, 416, 360,
         QString("Character %1   Pool sizes %2")
             .arg(vcl::FromUtf8(Var("_root.skiner")), poolSizes.join(' ')),
         plain);
    text(20, 434, 360, "Arrow keys or W A S D walk; R starts a new run.", QColor(0xA0, 0xA0, 0xB0));
    // The save: the file, elided in its middle so that its name shows, and what was read.
    {
        const QString file = vcl::FromUtf8(save_.FileLine());
        painter.setPen(plain);
        painter.drawText(QPointF(20, 458),
                         QFontMetrics(painter.font()).elidedText(file, Qt::ElideMiddle, 360));
        painter.drawText(QRectF(20, 464, 360, 48), Qt::TextWordWrap,
                         vcl::FromUtf8(save_.StateLine()));
    }

    // The last calls received, newest last.
    setFont(12, true);
    text(400, 82, 380, "Calls from the host", QColor(0xE8, 0xE4, 0xF0));
    setFont(11);
    double y = 100;
    for (const auto& line : calls_) {
        text(400, y, 380, vcl::FromUtf8(line), QColor(0x9C, 0xC8, 0xA0));
        y += 16;
    }

    PaintAnimation(painter);

    // The texts of displayTextInfo, where the game put them, in the root's own units.
    constexpr double r = kRootScale / 100;
    for (const auto& t : texts_) {
        font.setPixelSize(static_cast<int>(std::clamp(t.size * r, 1.0, 300.0)));
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(ColorOf(t.color));
        const QFontMetricsF fm(font);
        // A Flash text field's x, y is its top left corner.
        painter.drawText(QPointF(t.x * r, t.y * r + fm.ascent()), vcl::FromUtf8(t.text));
    }
    painter.restore();
}

// The control repaints when its mode changes.
void StandInMovie::SetScaleMode(int mode) { scaleMode_ = mode; }

// An ember drifting over a glowing floor: gradients, a moving highlight and a wave, the kind of
// picture a recording has to cope with.
void StandInMovie::PaintAnimation(QPainter& painter) {
    const QRectF box(400, 310, 380, 270);
    // With a pixel to spare for the edges' blending.
    animationPart_ = painter.transform().mapRect(box).toAlignedRect().adjusted(-1, -1, 1, 1);
    const double t = tick_ * 0.033;
    QLinearGradient floor(box.topLeft(), box.bottomRight());
    const int hue = static_cast<int>(tick_ * 2) % 360;
    floor.setColorAt(0, QColor::fromHsv(hue, 120, 60));
    floor.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 160, 30));
    painter.fillRect(box, floor);
    painter.save();
    painter.setClipRect(box);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The wave.
    QPainterPath wave;
    for (int i = 0; i <= 76; ++i) {
        const double x = box.left() + i * 5;
        const double y = box.top() + 200 + 30 * std::sin(i * 0.25 + t * 3);
        if (i == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    painter.setPen(QPen(QColor(0xF0, 0xA0, 0x40, 200), 3));
    painter.drawPath(wave);
    // The ember.
    const QPointF at(box.center().x() + 150 * std::sin(t * 0.9),
                     box.top() + 110 + 80 * std::sin(t * 1.3));
    QRadialGradient glow(at, 42);
    glow.setColorAt(0, QColor(0xFF, 0xF4, 0xC0));
    glow.setColorAt(0.35, QColor(0xFF, 0x90, 0x20, 220));
    glow.setColorAt(1, QColor(0xFF, 0x40, 0x00, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(at, 42.0, 42.0);
    painter.restore();
}

}  // namespace standin
