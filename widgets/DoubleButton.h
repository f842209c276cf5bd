#ifndef DOUBLEBUTTON_H
#define DOUBLEBUTTON_H

#include <QWidget>

class QPushButton;

// Two push buttons joined into one split button of equal halves.
class DoubleButton : public QWidget
{
    Q_OBJECT

  public:
    DoubleButton(QString leftText, QString rightText, QWidget* parent = nullptr);

  signals:
    void leftClicked();
    void rightClicked();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* left;
    QPushButton* right;
};

#endif // DOUBLEBUTTON_H
