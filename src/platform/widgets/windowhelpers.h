#pragma once
// Small helpers shared by the program's windows.

#include <QMargins>
#include <QString>
#include <QValidator>

#include <functional>

class QDialog;
class QLineEdit;
class QWidget;

namespace tolvan {

// Moves a top-level window to the centre of the screen it is on (the primary screen
// when it is not on one yet).
void CenterOnScreen(QWidget* window);

// Where the size and place the user gave each window are kept (the machine settings in the
// program, nothing or memory in tests). Keys are "Fereastra" + the window's object name;
// values "x,y,width,height".
struct WindowPlacementStore {
    std::function<QString(const QString& key)> read;
    std::function<void(const QString& key, const QString& value)> write;
};
void setWindowPlacementStore(WindowPlacementStore store);

// The frame the window manager puts around `window` (as learnt from the windows shown so far
// when this one has not been framed yet); none for a frameless window.
QMargins WindowFrameMargins(const QWidget* window);

// Shrinks a window (frame included) to the available area of its screen, leaving the
// window manager's panels alone, and moves it inside that area.
void FitToScreen(QWidget* window);

// Puts a window where it belongs just before it is shown: the size and place the user last
// gave it when they still lie on a screen, otherwise its natural size centred on `anchor`
// (the window it is opened from; the screen when none is shown, or when it is opened from the
// top strip: then below the strip when there is room); always fitted to the screen, so no
// bottom button is ever below its edge. The window's size and place are stored when it hides.
// From then on Enter on a focused button of the window presses it.
void PlaceWindow(QWidget* window, QWidget* anchor);

// `window` opens on the window it is opened from every time; its size and place are not kept
// (a message belongs over the window that asks it, wherever an earlier one was moved).
void PlaceAlwaysOnOwner(QWidget* window);

// The strip along the top of the screen (the toolbar): windows opened from it or from nothing
// are placed below it instead of over its caption and status line. nullptr: none.
void SetTopStrip(QWidget* strip);

// The window a dialog opened now belongs to: the active modal window, else the active window,
// never `except` itself.
QWidget* OwnerWindow(const QWidget* except = nullptr);

// Shows `dialog` modally on top of `owner`: the window manager is told it belongs to the
// owner, and afterwards the owner is raised and given the keyboard back, so a disabled window
// behind it (the toolbar) never comes forward instead. Returns exec()'s result.
int ExecOver(QDialog* dialog, QWidget* owner);

// While it lives: the busy cursor, and `window` drawn at once (shown just before a long read,
// it shows its frame and contents instead of staying black until the read ends).
class BusyCursor {
public:
    explicit BusyCursor(QWidget* window);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// `text` with a break allowed after each "/", so a label that wraps shows a long path on
// several lines instead of cutting it at its edge.
QString BreakablePath(QString text);

// A password box showing "*" for each character typed, as the program always has (the
// toolkit's own character is a dot).
void SetPasswordEcho(QLineEdit* edit);

// Turns what is typed into upper case (names, codes and passwords are typed that way);
// accepts everything else.
class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

}  // namespace tolvan
