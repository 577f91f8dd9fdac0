/*
 * Declares the application object that ties SDL, the event manager, fonts, timers and focus
 * together. Construction starts SDL and makes the object available through getInstance; exec runs
 * the loop and then releases it. Most of its methods are virtual, so a program can derive from it
 * and replace single steps of the loop.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kgui/error.h"
#include "kgui/object.h"
#include "vek/vector.h"

namespace kgui {

class Event;
class EventManager;
class Font;
class View;
class Window;
struct Timer;

// The toolkit's application: SDL start-up, the main loop, defaults and focus.
class App : public Object {
public:
    // Throws std::runtime_error with SDL's message if SDL cannot start. argv is kept as a pointer,
    // not copied.
    App(int argc, char** argv);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    virtual void mainLoop();
    virtual void update();
    virtual void draw();
    virtual bool handleEvent(Event* event);
    virtual int exec();
    // Only sets a flag: the current pass of the loop still finishes, drawing included.
    virtual void exit();
    virtual void loadDefaultFont();
    virtual EventManager* getEventManager();
    virtual const vek::vector4& getDefaultForegroundColor() const;
    virtual const vek::vector4& getDefaultBackgroundColor() const;
    virtual const vek::vector4& getDefaultBorderColor() const;
    virtual Font* getDefaultFont() const;
    virtual Font* getFont(const std::string& name, int size) const;
    virtual Window* getKeyboardFocus() const;
    virtual Window* getMouseFocus() const;
    virtual View* getView() const;
    virtual bool loadFont(const std::string& name, int size);
    virtual void unloadFont(const std::string& name);
    virtual void setDefaultForegroundColor(const vek::vector4& color);
    virtual void setDefaultBackgroundColor(const vek::vector4& color);
    virtual void setDefaultBorderColor(const vek::vector4& color);
    virtual void setFontFile(const std::string& name);
    // Null is ignored, so the default stays as it was.
    virtual void setDefaultFont(Font* font);
    // Used by the next loadDefaultFont; fonts already loaded keep their size.
    virtual void setFontSize(int size);
    virtual void setKeyboardFocus(Window* window);
    virtual void setMouseFocus(Window* window);
    virtual void setView(View* view);

    static App* getInstance();

    bool isExiting() const { return exit_; }
    const std::string& getFontFile() const { return fontFile_; }
    int getFontSize() const { return fontSize_; }
    // Owned fonts by "<file name>_<size>".
    std::map<std::string, Font*> fonts;

    // Main-thread timers (see Timer).
    int addTimer(Timer* timer);
    // Does nothing for a timer that is not in the list.
    void removeTimer(Timer* timer);
    void fireTimers();
    // Forgets a window that is being deleted wherever it is a focus window.
    void clearFocus(Window* window);

private:
    // Owned; null once the destructor has deleted it.
    EventManager* events_ = nullptr;
    int argc_;
    char** argv_;
    vek::vector4 foreground_, background_, border_;
    std::string fontFile_;
    int fontSize_ = 12;
    Font* defaultFont_ = nullptr;
    bool exit_ = false;
    View* view_ = nullptr;
    // The focus windows are not owned, so a window being deleted must be passed to clearFocus.
    Window* keyboardFocus_ = nullptr;
    Window* mouseFocus_ = nullptr;
    std::vector<Timer*> timers_;
    int nextTimerId_ = 1;
};

} // namespace kgui
