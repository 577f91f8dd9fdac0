/*
 * Builds the settings window and writes each control's change into the live config. The
 * constructor gives the controls fixed numeric ids and fills them from the record; handleEvent
 * then picks the setting by the id of the event's source. An id must therefore agree between the
 * constructor, toggleField and the switches in handleEvent. Value labels are redrawn by the same
 * case that changes the value, and choices that the graphics driver cannot support are turned back
 * with a message.
 */
#include "game/frame/screens/configdialog.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "game/frame/app/app.h"
#include "game/frame/app/capabilities.h"
#include "game/frame/config/config.h"
#include "game/frame/screens/text.h"
#include "kgui/button.h"
#include "kgui/edit.h"
#include "kgui/label.h"
#include "kgui/scroll.h"
#include "kgui/tooltip.h"

namespace strivalon {

namespace {

// The one open dialog. The constructor refuses a second, and current() returns null while there is
// none.
ConfigDialog* g_config = nullptr;

// The row number doubles as the list index given to selectAt. A chosen size is read back from the
// item's text, not from this table.
const int kResolutions[6][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 800}, {1280, 960}, {1280, 1024}};

// Rounding to one decimal hides the float error that builds up over repeated steps of 0.1.
std::wstring fmt1(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return toWide(b);
}

// On/off settings by toggle id.
bool* toggleField(IConfig& c, int id) {
    // Ids 168 and 171 are left out because bgmOff and seOff store the opposite of what their
    // toggles show. The null result is how the release handler tells a push button from a setting
    // held here.
    switch (id) {
    case 152: return &c.fullscreen;
    case 153: return &c.vsync;
    case 154: return &c.exlight;
    case 155: return &c.shader;
    case 156: return &c.vertexBuffer;
    case 157: return &c.simplebg;
    case 158: return &c.fps30;
    case 159: return &c.noblur;
    case 165: return &c.update;
    case 166: return &c.showFps;
    case 167: return &c.showObj;
    default: return nullptr;
    }
}

// A null tip gives a toggle without a tooltip. The state is only set when `on` is true, so a new
// toggle is taken to start released.
kgui::ToggleButton* toggle(kgui::Window* parent, int id, const wchar_t* caption, float x, float y, float w, bool on,
                           const wchar_t* tip) {
    auto* t = new kgui::ToggleButton(id, parent, vek::vector2(x, y), vek::vector2(w, 20), caption);
    if (on) t->setState(1);
    if (tip) new kgui::ToolTip(tip, t);
    return t;
}

kgui::Button* button(kgui::Window* parent, int id, const wchar_t* caption, float x, float y, const wchar_t* tip) {
    auto* b = new kgui::Button(id, parent, vek::vector2(x, y), vek::vector2(20, 20), caption);
    if (tip) new kgui::ToolTip(tip, b);
    return b;
}

void message(kgui::Window* parent, const wchar_t* title, const wchar_t* text) {
    new kgui::MessageDialog(vek::vector2(300, 150), title, text, parent, vek::vector2(50, 50));
}

const wchar_t* const kBloomTip =
    L"シェーダ有効時の、明るい部分をぼかして\n眩しい感じにするエフェクトの強弱を設定します。\nシェーダを使わない設定の場合変化はありません。";
const wchar_t* const kThreadTip =
    L"内部処理を何スレッドに分けるかを指定します。\nデフォルト最適になるようにしていますが、\n動作が異常に重いとき等は調整してみると変化があるかもしれません。\n大抵はCPUのコア数と同数の時最も効果があります。";

} // namespace

// Null when there is no App or it has no config. The constructor then shows the defaults, and
// handleEvent changes no setting.
IConfig* ConfigDialog::config() const {
    App* app = getApp();
    return app ? app->getConfig() : nullptr;
}

ConfigDialog::ConfigDialog(kgui::Window* parent)
    : kgui::Dialog(150, parent, vek::vector2(30, 30), vek::vector2(360, 270), L"config", 7) {
    // Throwing here does not run ~ConfigDialog, so g_config goes on pointing at the first dialog.
    if (g_config) throw std::runtime_error("ConfigDialog::ConfigDialog()");
    g_config = this;
    // These are the four codes handleEvent switches on; a new kind of control may need its code
    // added in both places.
    for (int code : {kgui::EV_BUTTON_UP, kgui::EV_BUTTON_DOWN, kgui::EV_LIST_SELECT, kgui::EV_EDIT_CHANGED}) listen(code);
    IConfig* cp = config();
    // Stands in when there is no config, so that the controls can still be filled. It dies with
    // the constructor, so nothing may keep a reference to c.
    Config fallback;
    IConfig& c = cp ? *cp : fallback;

    auto* resLabel = new kgui::Label(this, vek::vector2(5, 30), vek::vector2(90, 16), L"画面解像度");
    new kgui::ToolTip(L"画面解像度を指定します。\nゲーム再起動後反映されます。", resLabel);
    resolutions_ = new kgui::List(this, vek::vector2(5, 50), vek::vector2(90, 100), 151);
    for (const auto& r : kResolutions) {
        char b[32];
        std::snprintf(b, sizeof b, "%dx%d", r[0], r[1]);
        resolutions_->addItem(new kgui::ListItem(toWide(b)));
    }
    toggle(this, 152, L"フルスクリーン", 5, 160, 90, c.fullscreen,
           L"指定解像度、32bitカラー、\nリフレッシュレート60Hzのフルスクリーンモードでの起動を試みます。\nゲーム再起動後反映されます。");
    toggle(this, 153, L"VSync", 110, 30, 120, c.vsync,
           L"画面の更新間隔をモニタのリフレッシュレートに合わせ、\n滑らかに画面を更新します。\nリフレッシュレートが60Hzの場合や\nフルスクリーンモードの場合に効果的です。\nゲーム再起動後反映されます。");
    toggle(this, 156, L"頂点バッファ", 110, 55, 120, c.vertexBuffer,
           L"対応していれば頂点バッファを使用します。\n描画の若干の高速化が期待できます。\nゲーム再起動後反映されます。");
    toggle(this, 154, L"追加光源", 110, 80, 120, c.exlight,
           L"敵破壊時等に光源を設置し、周囲を明るくします。\nオフにすると大分見た目が寂しくなってしまいますが、\n若干処理負荷が軽減します。");
    toggle(this, 159, L"ブラー無効化", 110, 105, 120, c.noblur,
           L"でかい敵を破壊したときなどに発生する、\n画面が歪む感じのエフェクト類を無効にします。\n若干処理負荷が軽減されますが、見た目が寂しくなります。");
    toggle(this, 158, L"30FPS", 110, 130, 120, c.fps30,
           L"描画の頻度を半分にします。\nどうしても動作が重い場合有効にしてみてください。\nまた、これを有効にしている場合、\nVSyncの設定を無視してタイマーで待つようになります。");
    toggle(this, 155, L"シェーダ", 110, 155, 120, c.shader,
           L"対応していれば各種シェーダを使用します。\n発光エフェクトや動的テクスチャを使ったエフェクト等\nが有効になり、見た目が派手になりますが、\nその分処理負荷も大きくなります。");
    toggle(this, 157, L"背景簡略化", 110, 180, 120, c.simplebg,
           L"背景へのシェーダの使用を無効化します。\nシェーダ有効時の背景は処理負荷が高いので、\n動作が遅い場合まずはこれを変えてみるといいでしょう。\nシェーダを使わない設定の場合変化はありません。");
    new kgui::Label(this, vek::vector2(110, 205), vek::vector2(60, 20), L"ブルーム");
    button(this, 161, L"<", 165, 205, kBloomTip);
    bloom_ = new kgui::Label(this, vek::vector2(190, 205), vek::vector2(20, 20), fmt1(c.bloom));
    button(this, 160, L">", 210, 205, kBloomTip);
    new kgui::Label(this, vek::vector2(110, 235), vek::vector2(60, 20), L"並列処理");
    button(this, 163, L"<", 165, 235, kThreadTip);
    thread_ = new kgui::Label(this, vek::vector2(190, 235), vek::vector2(20, 20), std::to_wstring(c.thread));
    button(this, 162, L">", 210, 235, kThreadTip);
    new kgui::Label(this, vek::vector2(250, 30), vek::vector2(100, 16), L"スコアネーム:");
    name_ = new kgui::Edit(164, this, vek::vector2(250, 46), vek::vector2(100, 16), toWide(c.scoreName));
    name_->setBackgroundColor(vek::vector4(1, 1, 1, 0.2f));
    toggle(this, 165, L"自動アップデート", 250, 71, 100, c.update, L"ゲーム起動時にWeb経由で最新パッチの有無を調べます。");
    toggle(this, 166, L"FPS表示", 250, 96, 100, c.showFps, L"フレームレートを表示します。");
    toggle(this, 167, L"OBJ数表示", 250, 121, 100, c.showObj, L"ゲーム内のオブジェクトの数を表示します。");
    // Negated because the toggle shows sound on while the record stores sound off; handleEvent
    // turns it round again.
    toggle(this, 168, L"BGM", 250, 146, 30, !c.bgmOff, nullptr);
    button(this, 170, L"<", 285, 146, nullptr);
    button(this, 169, L">", 330, 146, nullptr);
    bgm_ = new kgui::Label(this, vek::vector2(310, 146), vek::vector2(30, 20), std::to_wstring(c.bgmVolume));
    toggle(this, 171, L"SE", 250, 171, 30, !c.seOff, nullptr);
    button(this, 173, L"<", 285, 171, nullptr);
    button(this, 172, L">", 330, 171, nullptr);
    se_ = new kgui::Label(this, vek::vector2(310, 171), vek::vector2(30, 20), std::to_wstring(c.seVolume));
    // 1280x720 and other sizes match no item
    for (int i = 0; i < 6; ++i)
        if (kResolutions[i][0] == c.width && kResolutions[i][1] == c.height) resolutions_->selectAt(i);
    if (parent) parent->raiseChild(this);
    raiseEventOrder();
}

ConfigDialog::~ConfigDialog() {
    if (g_config == this) g_config = nullptr;
}

ConfigDialog* ConfigDialog::current() { return g_config; }

bool ConfigDialog::handleEvent(kgui::Event* e) {
    IConfig* cp = config();
    const int id = e->source ? e->source->getID() : 0;
    // Ids only have meaning among this dialog's own controls, so an event from elsewhere with an
    // equal id must not reach a setting. The dialog's own events go to the base class too.
    if (!cp || !e->source || !isAncestorOf(e->source) || e->source == this) return kgui::Dialog::handleEvent(e);
    IConfig& c = *cp;
    switch (e->code) {
    case kgui::EV_BUTTON_UP:
        // A toggle going up means the setting is off. Push buttons also arrive here on release,
        // get null and go on to the switch below.
        if (bool* f = toggleField(c, id)) {
            *f = false;
            return true;
        }
        switch (id) {
        case 168: c.bgmOff = true; return true;
        case 171: c.seOff = true; return true;
        case 160:
        case 161:
            // Bloom stays within 0 and 1: 0.7 goes up to 0.8, while 1.0 stays at 1.0.
            c.bloom = id == 160 ? std::min(c.bloom + 0.1f, 1.0f) : std::max(c.bloom - 0.1f, 0.0f);
            bloom_->setText(fmt1(c.bloom));
            return true;
        case 162:
        case 163: {
            const int before = c.thread;
            if (id == 162 && c.thread < 8) ++c.thread;
            if (id == 163 && c.thread > 1) --c.thread;
            // The scheduler is created anew only when the count really moved, so ">" at 8 or "<"
            // at 1 costs nothing. The new count is stored before the call.
            if (c.thread != before) {
                thread_->setText(std::to_wstring(c.thread));
                if (App* app = getApp()) app->createScheduler();
            }
            return true;
        }
        case 169:
        case 170:
            // Volume moves by 16 within 0 to 128. From 120, ">" would give 136 and is held at 128;
            // the next "<" gives 112.
            c.bgmVolume = std::clamp(c.bgmVolume + (id == 169 ? 16 : -16), 0, 128);
            bgm_->setText(std::to_wstring(c.bgmVolume));
            return kgui::Dialog::handleEvent(e);
        case 172:
        case 173:
            c.seVolume = std::clamp(c.seVolume + (id == 172 ? 16 : -16), 0, 128);
            se_->setText(std::to_wstring(c.seVolume));
            return kgui::Dialog::handleEvent(e);
        default:
            return kgui::Dialog::handleEvent(e);
        }
    case kgui::EV_BUTTON_DOWN:
        switch (id) {
        case 152: case 153: case 154: case 157: case 158: case 159: case 165: case 166: case 167:
            *toggleField(c, id) = true;
            return true;
        case 168: c.bgmOff = false; return true;
        case 171: c.seOff = false; return true;
        case 155:
            // The setting is only switched on with shader support. A screen of other than 32 bits
            // brings a warning but still enables it, and missing video information just skips the
            // warning.
            if (shadersSupported()) {
                const SDL_VideoInfo* info = SDL_GetVideoInfo();
                if (info && info->vfmt && info->vfmt->BitsPerPixel != 32)
                    message(this, L"warning",
                            L"画面の色が32bitではありません。\n32bitカラーでない状態でシェーダを使う場合、極端に動作が遅くなる可能性があります。\n32bitカラーにするか、フルスクリーンモードにすることで対処可能です。");
                c.shader = true;
            } else {
                message(this, L"error",
                        L"未対応の環境のようです。\nこの機能を使用するにはOpenGL2.0およびGL_EXT_framebuffer_object拡張に対応している必要があります。");
                // Releases the toggle again so that it matches the record, which was not changed.
                static_cast<kgui::Button*>(e->source)->setState(0);
            }
            return true;
        case 156:
            // Vertex buffer objects became part of core OpenGL in 1.5, hence this check before the
            // setting is accepted.
            if (GLEW_VERSION_1_5) {
                c.vertexBuffer = true;
            } else {
                message(this, L"error", L"未対応の環境のようです。\nこの機能を使用するにはOpenGL1.5に対応している必要があります。");
                static_cast<kgui::Button*>(e->source)->setState(0);
            }
            return true;
        default:
            return kgui::Dialog::handleEvent(e);
        }
    case kgui::EV_LIST_SELECT:
        if (id == 151) {
            const auto* le = static_cast<kgui::ListEvent*>(e);
            int w = 0, h = 0;
            const std::string text = le->item ? toNarrow(le->item->getText()) : std::string();
            // "1280x960" gives w = 1280 and h = 960. With no item the text is empty, the scan does
            // not return 2, and the stored size stays as it was.
            if (std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2) {
                c.width = w;
                c.height = h;
                return true;
            }
        }
        return kgui::Dialog::handleEvent(e);
    case kgui::EV_EDIT_CHANGED:
        if (id == 164) {
            {
                // The lock covers the replacement of the string and is released before the edit
                // control is touched.
                std::lock_guard<std::mutex> l(c.getData());
                c.scoreName = Config::fixScoreName(toNarrow(name_->getText()));
            }
            const std::wstring fixed = toWide(c.scoreName);
            // The edit is rewritten only if fixScoreName altered the name, so accepted typing is
            // left alone.
            if (fixed != name_->getText()) name_->setText(fixed);
        }
        return kgui::Dialog::handleEvent(e);
    default:
        return kgui::Dialog::handleEvent(e);
    }
}

} // namespace strivalon
