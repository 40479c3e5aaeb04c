#pragma once
// A VCL-style radio group: a captioned box whose items are radio buttons laid out in columns
// over its whole area (so they spread out when it grows), one chosen item (ItemIndex, -1 for
// none), and OnClick after every change of the chosen item -- the program's changes included,
// as the VCL raises it.

#include <QGroupBox>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QButtonGroup;

namespace vcl {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    // For outside drivers (the movie peer's dialog steps): setting it is the program's change.
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
  public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    ~TRadioGroup() override;

    // Replaces the items; none is chosen afterwards and no event fires.
    void SetItems(const QStringList& captions);
    int Count() const { return static_cast<int>(buttons_.size()); }

    void SetColumns(int columns);

    int ItemIndex() const { return index_; }
    // A change (to an item, or -1 for none) raises OnClick once the new item shows as chosen;
    // setting the chosen item again raises nothing. An index out of range counts as -1.
    void SetItemIndex(int index);

    // The radio button of item i (its place and font), or null.
    QRadioButton* Button(int i) const;

    // Lays the items out for the current size (also done on every resize event, which a
    // hidden box only gets once it is shown).
    void Arrange();

    std::function<void(QObject* sender)> OnClick;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Chosen(int index);

    std::vector<QRadioButton*> buttons_;
    QButtonGroup* group_ = nullptr;
    int columns_ = 1;
    int index_ = -1;
};

}  // namespace vcl
