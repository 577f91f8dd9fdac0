// kguidemo: opens the toolkit's window and draws a lit, fogged, textured
// cube, an off-screen (frame-buffer object) pass and a shader quad, while
// running scheduler tasks every frame.
//
//   kguidemo [--frames N] [--screenshot FILE] [--size WxH]
//
// With --frames the demo stops after N frames; with --screenshot it writes
// the last frame to FILE (PNG, TGA or BMP by extension). Exit codes: 0 done,
// 2 bad arguments, 3 the window or GL could not be set up, 4 screenshot failed.

#include <GL/glew.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "kgui/kgui.h"
#include "tools/kguiwindow/tool_window.h"
#include "vek/bitmap.h"
#include "vek/camera.h"
#include "vek/fbo.h"
#include "vek/glstate.h"
#include "vek/light.h"
#include "vek/scheduler.h"
#include "vek/shader.h"
#include "vek/texture.h"

namespace {

// Used both as the fog colour and as the clear colour of the left view, so that the fogged far
// cube fades into its background.
const float fogColor[4] = {0.55f, 0.6f, 0.7f, 1.0f};
// Sizes DemoPanel::angles and spreads the tasks over the cubes, so each SpinTask::cube is a valid
// index into that array.
const int cubeCount = 2;

// Spin of one cube for the coming frame, worked out on a scheduler thread.
class SpinTask : public vek::Task {
public:
    SpinTask(int cube, std::thread::id mainThread, std::atomic<int>& onWorkers)
        : cube(cube), mainThread(mainThread), onWorkers(onWorkers) {}

    // The angle depends on cube and frame alone, so tasks for the same cube agree whichever thread
    // runs them. At frame 10 cube 0 gets 35 + 2 * 10 = 55 degrees and cube 1 gets 20 - 10 = 10.
    // fmod keeps the sign: cube 1 at frame 30 gives -10, which glRotatef accepts as well.
    void exec() override {
        // A little real work: the angle is integrated in small steps.
        double a = cube == 0 ? 35 : 20;
        const double speed = cube == 0 ? 2.0 : -1.0;
        for (int k = 0; k < 20000; ++k) a += speed * frame / 20000.0;
        angle = static_cast<float>(std::fmod(a, 360.0));
        // Counts tasks run away from the main thread; DemoApp::runTasks spins until this count
        // moves, so the increment must stay.
        if (std::this_thread::get_id() != mainThread) ++onWorkers;
    }

    int cube;
    int frame = 0;
    float angle = 0;
    std::thread::id mainThread;
    // Refers to the counter in DemoApp, which therefore has to outlive every task.
    std::atomic<int>& onWorkers;
};

// Sends a cube of side 1 centred on the origin, since the table's corners at -1 and 1 are halved.
// Size, place and spin come from the modelview matrix that the caller has set.
void drawCube() {
    struct Face {
        float n[3];
        float v[4][3];
    };
    // Counter-clockwise seen from outside.
    static const Face faces[6] = {
        {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
        {{0, 0, -1}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}},
        {{1, 0, 0}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},
        {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
        {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},
        {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
    };
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (const Face& f : faces) {
        glNormal3fv(f.n);
        for (int i = 0; i < 4; ++i) {
            glTexCoord2fv(uv[i]);
            glVertex3f(f.v[i][0] * 0.5f, f.v[i][1] * 0.5f, f.v[i][2] * 0.5f);
        }
    }
    glEnd();
}

// Covers 0..1 on both axes with texture coordinates equal to the positions, so it fills the
// viewport under the orthoMatrix(0, 1, 0, 1, -1, 1) that DemoPanel::draw loads.
void drawUnitQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glEnd();
}

// Clears the current viewport only.
void clearViewport(const float color[4]) {
    const GLint* v = vek::viewState().viewport;
    // glClear ignores the viewport but obeys the scissor box. Without the box, clearing for the
    // left scene would wipe the whole window.
    glEnable(GL_SCISSOR_TEST);
    glScissor(v[0], v[1], v[2], v[3]);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

vek::Bitmap checkerBitmap() {
    vek::Bitmap b(64, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // Squares are 16 pixels wide and alternate by the parity of their column plus row:
            // pixel (20, 5) is in column 1, row 0, a sum of 1, so it takes the orange colour.
            const bool light = ((x / 16) + (y / 16)) % 2 == 0;
            b(x, y) = light ? vek::RGBA<unsigned char>(255, 255, 255, 255)
                            : vek::RGBA<unsigned char>(230, 120, 30, 255);
        }
    return b;
}

// The demo's only panel: fills the view and draws the three parts.
class DemoPanel : public kgui::Panel {
public:
    // Makes GL objects, so it needs a current context and loaded extensions; main constructs it
    // after openWindow and glewInit. A texture failure is thrown and caught in main.
    DemoPanel(kgui::Window* parent, const std::string& dataDir)
        : Panel(0, parent, vek::vector2(0, 0), vek::vector2(640, 480), L"") {
        texture = new vek::Texture();
        if (!texture->create(checkerBitmap())) throw std::runtime_error("texture");
        fbo = new vek::FrameBufferObject(256, 256, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        program = new vek::ProgramObject();
        program->attach(vek::Ref<vek::ShaderObject>(new vek::VertexShader(dataDir + "/demo.vert")));
        program->attach(vek::Ref<vek::ShaderObject>(new vek::FragmentShader(dataDir + "/demo.frag")));
        program->link();
        light.position = vek::vector4(3, 4, 8, 1);
        light.diffuse[0] = light.diffuse[1] = light.diffuse[2] = 1.0f;
        light.ambient[0] = light.ambient[1] = light.ambient[2] = 0.25f;
        material.diffuse[0] = material.diffuse[1] = material.diffuse[2] = 1.0f;
        for (int i = 0; i < 4; ++i) fog.color[i] = fogColor[i];
        fog.start = 8;
        fog.end = 40;
    }

    // Reads the angles that DemoApp::runTasks stored earlier in the same frame. The inner block
    // ends before the caption, so the ViewStateSaver is destroyed before drawText runs.
    void draw() override {
        kgui::View* root = kgui::View::getRoot();
        {
            vek::ViewStateSaver saved;

            // Off-screen pass: the near cube over a dark red clear.
            fbo->bind();
            glClearColor(0.6f, 0.1f, 0.1f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The buffer is 256 x 256, hence an aspect of 1; without the far cube the near one is
            // drawn in the centre.
            drawScene(1.0f, false);
            fbo->unbind();

            // The scene on the left, in the fog colour.
            root->setViewport(vek::vector2(0, 0), vek::vector2(400, 480));
            clearViewport(fogColor);
            // The aspect repeats the 400 x 480 viewport set above; change both together or the
            // cubes look stretched.
            drawScene(400.0f / 480.0f, true);

            // The off-screen picture, top right.
            vek::loadMatrix(GL_PROJECTION, vek::orthoMatrix(0, 1, 0, 1, -1, 1));
            vek::loadMatrix(GL_MODELVIEW, vek::matrix44());
            root->setViewport(vek::vector2(400, 240), vek::vector2(240, 240));
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, fbo->getTexture());
            glColor4f(1, 1, 1, 1);
            drawUnitQuad();
            // Unbinds the buffer's texture, because the next frame draws into that same texture
            // and must not have it bound as a source.
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);

            // The shader quad, bottom right.
            root->setViewport(vek::vector2(400, 0), vek::vector2(240, 240));
            program->use();
            glUniform1fARB(program->getUniformLocation("brightness"), 1.0f);
            // Relies on the projection and modelview matrices loaded for the quad above; just the
            // viewport has changed.
            drawUnitQuad();
            vek::ProgramObject::unuse();
        }
        glColor4f(1, 1, 1, 1);
        drawText(caption, vek::Rect(vek::vector2(390, 40), vek::vector2(6, 4)), kgui::ALIGN_LEFT);
    }

    float angles[cubeCount] = {0, 0};
    std::wstring caption = L"kgui demo";

private:
    // Expects the target and viewport to be set already. The GL switches turned on here are turned
    // off again at the end, because the quads and the caption that follow are drawn flat.
    void drawScene(float aspect, bool withFarCube) {
        vek::PerspectiveCamera camera;
        camera.aspect = aspect;
        camera.setPosition(vek::vector4(0, 0, 6, 1));
        camera.setTarget(vek::vector4(0, 0, 0, 1));
        camera.setZNear(1);
        camera.setZFar(100);
        camera.apply();

        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        // glScalef scales the normals along with the corners; without this the factors 1.6 and 4
        // would falsify the lighting.
        glEnable(GL_NORMALIZE);
        light.enable();
        material.apply();
        fog.enable();
        glEnable(GL_TEXTURE_2D);
        texture->bind();

        glPushMatrix();
        if (withFarCube) glTranslatef(-0.9f, 0.8f, 0);
        glRotatef(angles[0], 0.3f, 1, 0.2f);
        glScalef(1.6f, 1.6f, 1.6f);
        drawCube();
        glPopMatrix();
        if (withFarCube) {
            glPushMatrix();
            // The camera stands at z = 6, so this cube's centre is about 30 units away, between
            // fog.start 8 and fog.end 40. The near cube, about 6 units away, lies before the fog
            // begins.
            glTranslatef(2, -4, -24);
            glRotatef(angles[1], 1, 0.5f, 0);
            glScalef(4, 4, 4);
            drawCube();
            glPopMatrix();
        }

        texture->unbind();
        glDisable(GL_TEXTURE_2D);
        fog.disable();
        light.disable();
        glDisable(GL_NORMALIZE);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
    }

    vek::Ref<vek::Texture> texture;
    vek::Ref<vek::FrameBufferObject> fbo;
    vek::Ref<vek::ProgramObject> program;
    vek::Light light;
    vek::Material material;
    vek::Fog fog;
};

class DemoApp : public kgui::App {
public:
    DemoApp(int frames, std::string screenshot)
        : App(0, nullptr), frames(frames), screenshot(std::move(screenshot)) {}

    // Tasks run between update and draw, so a frame is drawn with its own angles. The frame number
    // rises after the drawing: the first frame is number 0, and with frames = 3 the loop stops
    // after numbers 0, 1 and 2. With frames = 0 only isExiting ends it.
    void mainLoop() override {
        while (!isExiting()) {
            update();
            runTasks();
            draw();
            ++frame;
            if (frames > 0 && frame >= frames) break;
            SDL_Delay(1);
        }
    }

    // Queues eight tasks, four for each cube, and copies their results to the panel. The typed
    // pointers are kept beside the queued base-class ones so that cube and angle can be read
    // afterwards. Needs scheduler and panel to be set.
    void runTasks() {
        std::vector<std::shared_ptr<SpinTask>> tasks;
        for (int i = 0; i < 8; ++i) {
            auto t = std::make_shared<SpinTask>(i % cubeCount, mainThread, onWorkers);
            t->frame = frame;
            tasks.push_back(t);
        }
        std::vector<vek::TaskPtr> queued(tasks.begin(), tasks.end());
        // Must be read before pushTasks: a worker could finish at once, and a value read later
        // might then never be exceeded, leaving the loop below spinning.
        const int before = onWorkers.load();
        scheduler->pushTasks(queued);
        // The main thread joins in once a worker has done one: on a busy
        // machine it would otherwise often do them all itself.
        while (onWorkers.load() == before) std::this_thread::yield();
        scheduler->waitTasks(queued);
        // Read after waitTasks, when the tasks no longer write. Tasks for one cube hold the same
        // angle, so overwriting it three times does no harm.
        for (const auto& t : tasks) panel->angles[t->cube] = t->angle;
        tasksRun += static_cast<int>(tasks.size());
    }

    int frames;
    int frame = 0;
    int tasksRun = 0;
    std::atomic<int> onWorkers{0};
    // Taken when the object is built, so DemoApp must be built on the thread that later runs
    // mainLoop; otherwise onWorkers would count wrongly.
    std::thread::id mainThread = std::this_thread::get_id();
    std::string screenshot;
    // Points to a local of main that lives just inside its second try block; use it from mainLoop
    // and no later.
    vek::Scheduler* scheduler = nullptr;
    DemoPanel* panel = nullptr;
};

int usage() {
    std::fprintf(stderr, "usage: kguidemo [--frames N] [--screenshot FILE] [--size WxH]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    kguitool::WindowOptions opt;
    // parseWindowOption moves i past an option's value. This program has no options of its own, so
    // 0 (not recognised) is refused just like -1.
    for (int i = 1; i < argc; ++i)
        if (kguitool::parseWindowOption(argc, argv, i, opt) != 1) return usage();
    kguitool::finishWindowOptions(opt);
    const std::string& screenshot = opt.screenshot;

    DemoApp* app = nullptr;
    kgui::View* view = nullptr;
    try {
        app = new DemoApp(opt.frames, screenshot);
        app->setFontFile(KGUIDEMO_FONT);
        app->setFontSize(16);
        view = kguitool::openWindow("kguidemo", opt);
        if (glewInit() != GLEW_OK || !GLEW_ARB_shader_objects || !GLEW_EXT_framebuffer_object)
            throw std::runtime_error("shaders or frame-buffer objects missing");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kguidemo: cannot start: %s\n", e.what());
        delete app;
        return 3;
    }

    int rc = 0;
    try {
        // Declared inside the try block so that it is destroyed before app is deleted, since the
        // tasks hold a reference to app->onWorkers.
        vek::Scheduler scheduler(4, false);
        app->scheduler = &scheduler;
        app->panel = new DemoPanel(view, KGUIDEMO_DATA_DIR);
        app->mainLoop();
        // Has to run while the window still exists, hence before delete app.
        if (!screenshot.empty() && !kguitool::saveScreenshot(screenshot, opt.width, opt.height)) {
            std::fprintf(stderr, "kguidemo: cannot write %s\n", screenshot.c_str());
            rc = 4;
        }
        std::printf("kguidemo: frames=%d tasks=%d on_workers=%d\n", app->frame, app->tasksRun,
                    app->onWorkers.load());
        scheduler.waitAll();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kguidemo: %s\n", e.what());
        rc = 1;
    }
    delete app;
    return rc;
}
