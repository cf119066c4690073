#pragma once
// Lays a web page over the game: shows a web view in a rectangle of the game view (points, origin
// at the top left), loads a URL into it (always past any cached copy) and takes it away again.
// Every LKWebView works on the one current platform view wrapper; the latest showWebView makes a
// new one, and destroying any LKWebView lets the current wrapper go (a page still shown stays).

#include "base/LKObject.h"

namespace lark {

class LKWebView : public LKObject {
public:
    // Autoreleased; the name is not used.
    static LKWebView* create();
    static LKWebView* create(const char* name);

    LKWebView() = default;
    ~LKWebView() override;

    bool init() { return true; }

    // A null URL loads nothing.
    void showWebView(const char* url, float x, float y, float width, float height);
    void updateURL(const char* url);
    void removeWebView();
    const char* getActivityName() { return ""; }
};

} // namespace lark
