/*
 * Plays layout scenes as trees of items taken from a fixed pool and linked by index. lyMainCreate
 * sets up the pool, lyMainBind indexes a buffer, and lyMainStartScene builds a tree whose root
 * holds the play state, with an end marker added after the nodes. lyMainUpdate walks the tree:
 * nodes are evaluated at the current frame with the matrix and opacity from above, then the marker
 * moves the time on. lyMainCollectPrims lists the drawable items. An item index is good until its
 * tree is released, after which the pool may hand it out again.
 */
#include "arcade/frontend/layout/runtime/ly_main.h"

#include <cmath>
#include <cstdio>

namespace ly {

namespace {

struct NameSlot {
    char name[32];
    LYMAIN* player;
};
NameSlot g_names[8];
int g_namesTaken = 0;
int g_poolSerial = 0;

// Cuts towards zero, so 12.9 gives 12 and -0.5 gives 0. NaN and values outside the int32 range are
// caught first because converting them is undefined; 2147483520 is the largest float below 2^31.
int32_t wholeFrames(float f)
{
    if (!(f == f)) return 0;
    if (f >= 2147483520.0f) return INT32_MAX;
    if (f <= -2147483520.0f) return INT32_MIN + 128;
    return int32_t(f);
}

uint8_t toByte(float v)
{
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint8_t(v);
}

void identity(float* m)
{
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// out = a x b (column order).
void multiply(const float* a, const float* b, float* out)
{
    // The result is gathered in r first, so out may be the same array as a or b; rightMultiply
    // depends on that.
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    for (int i = 0; i < 16; ++i) out[i] = r[i];
}

void rightMultiply(float* m, const float* b) { multiply(m, b, m); }

void translate(float* m, float x, float y, float z)
{
    float t[16];
    identity(t);
    t[12] = x;
    t[13] = y;
    t[14] = z;
    rightMultiply(m, t);
}

float curve(float a, float b, float t, uint8_t mode, float tout0, float tin1)
{
    if (mode == 0) return t >= 1.0f ? b : a;
    if (mode == 1) return a + t * (b - a);
    const float t2 = t * t, t3 = t2 * t;
    const float u = 3.0f * t2 - 2.0f * t3;
    const float m0 = (1.0f - tout0) * 0.5f * (b - a);
    const float m1 = (1.0f - tin1) * 0.5f * (b - a);
    return a * (1.0f - u) + b * u + m0 * (t3 - 2.0f * t2 + t) + m1 * (t3 - t2);
}

// The keys around frame f: k0 and k1 (equal outside the keys or on a key).
struct KeyPos {
    uint32_t k0 = 0, k1 = 0;
    float t = 0.0f;
};

// Expects at least one key, which File::readNode ensures, and frames in ascending order. With keys
// at 0, 10 and 30, frame 15 gives k0 = 1, k1 = 2 and t = 5 / 20 = 0.25. The search loop stops in
// time because the last key is known to lie beyond f.
KeyPos findKeys(const uint8_t* d, const Track& tr, uint32_t size, int32_t f)
{
    KeyPos kp;
    const uint32_t n = tr.count;
    auto frame = [&](uint32_t i) { return int32_t(rds16(d + tr.keys + i * size)); };
    if (f <= frame(0)) return kp;
    if (f >= frame(n - 1)) {
        kp.k0 = kp.k1 = n - 1;
        return kp;
    }
    uint32_t k1 = 1;
    while (frame(k1) <= f) ++k1;
    kp.k0 = k1 - 1;
    if (frame(kp.k0) == f) {
        kp.k1 = kp.k0;
        return kp;
    }
    kp.k1 = k1;
    kp.t = float(f - frame(kp.k0)) / float(frame(k1) - frame(kp.k0));
    return kp;
}

// What an item passes down to its children: hiding, the product of opacities, and in d and e the
// sums of first and last frames of the evaluated nodes above.
struct Inherit {
    bool hidden = false;
    float opacity = 1.0f;
    int32_t d = 0, e = 0;
};

bool isDrawType(uint8_t t)
{
    return t == kNodeTextured || t == kNodeUntextured || t == kNodeHidden || t == kNodeRef ||
           t == kNodeRefHidden || t == kNodeRootSkip;
}

// Grows the item's frame range to include the node's and does not shrink it. A root keeps its
// range in the play state, where the end marker reads it.
void widen(LYMAIN* m, int i, const Node& n)
{
    LYLISTITEM& it = m->items[i];
    int32_t& first = it.kind == kItemRoot ? it.play.rangeFirst : it.rangeFirst;
    int32_t& last = it.kind == kItemRoot ? it.play.rangeLast : it.rangeLast;
    if (n.first < first) first = n.first;
    if (n.last > last) last = n.last;
}

// Closes the gap in whichever chain holds the item: behind a neighbour, at the head of a parent's
// children, or at the head of the roots. The item's own links are wiped, so a caller walking the
// chain must fetch next beforehand.
void unlink(LYMAIN* m, int i)
{
    LYLISTITEM& it = m->items[i];
    if (it.prev >= 0) m->items[it.prev].next = it.next;
    else if (it.parent >= 0) m->items[it.parent].child = it.next;
    else if (m->rootHead == i) m->rootHead = it.next;
    if (it.next >= 0) m->items[it.next].prev = it.prev;
    it.prev = it.next = it.parent = -1;
}

void appendChild(LYMAIN* m, int parent, int i)
{
    LYLISTITEM& it = m->items[i];
    it.parent = int16_t(parent);
    int16_t* link = &m->items[parent].child;
    int16_t prev = -1;
    while (*link >= 0) {
        prev = *link;
        link = &m->items[*link].next;
    }
    *link = int16_t(i);
    it.prev = prev;
}

void appendAfter(LYMAIN* m, int sibling, int i)
{
    int last = sibling;
    while (m->items[last].next >= 0) last = m->items[last].next;
    m->items[last].next = int16_t(i);
    m->items[i].prev = int16_t(last);
    m->items[i].parent = m->items[sibling].parent;
}

void appendRoot(LYMAIN* m, int i)
{
    if (m->rootHead < 0) {
        m->rootHead = int16_t(i);
        return;
    }
    int last = m->rootHead;
    while (m->items[last].next >= 0) last = m->items[last].next;
    m->items[last].next = int16_t(i);
    m->items[i].prev = int16_t(last);
}

// Makes one item per node under parent, following siblings only when walk is set. A reference node
// gets its target as a child, ahead of its regular children and with walk off, so the target's
// siblings stay out. The depth limit and the finite pool stop references that lead back to
// themselves.
void build(LYMAIN* m, int parent, int node, bool walk, int root, int depth)
{
    const std::vector<Node>& nodes = m->file.nodes();
    for (int n = node; n >= 0; n = walk ? nodes[n].sibling : -1) {
        if (depth > kPoolItems) return;
        const Node& nd = nodes[n];
        if ((nd.type == kNodeRef || nd.type == kNodeRefHidden) && m->refs[n] < 0)
            m->refs[n] = m->file.findNamed(m->file.name(nd.refName));
        const int it = lyMainGetListItem(m);
        if (it < 0) {
            // The flag makes the outer levels of the recursion give up as well.
            m->items[root].play.flags |= kPlayPoolOut;
            return;
        }
        LYLISTITEM& item = m->items[it];
        item.kind = kItemNode;
        item.node = n;
        item.root = int16_t(root);
        item.prim.nodeIndex = nd.objectIndex;
        appendChild(m, parent, it);
        widen(m, root, nd);
        if (m->refs[n] >= 0) build(m, it, m->refs[n], false, root, depth + 1);
        widen(m, parent, nd);
        if (nd.child >= 0) build(m, it, nd.child, true, root, depth + 1);
        if (m->items[root].play.flags & kPlayPoolOut) return;
    }
}

// Frees the whole subtree, children first; releasing a child unlinks it, so it.child moves on to
// the next. Freed items join the tail of the free list and are reused last. An item already free
// is left alone.
void releaseOne(LYMAIN* m, int i)
{
    LYLISTITEM& it = m->items[i];
    if (!it.inUse) return;
    while (it.child >= 0) {
        const int c = it.child;
        releaseOne(m, c);
        if (m->items[c].inUse) break;  // cannot happen; keeps the loop finite
    }
    unlink(m, i);
    if (it.kind == kItemNode && it.node >= 0) m->refs[it.node] = -1;
    it.inUse = false;
    it.kind = kItemFree;
    it.poolNext = -1;
    if (m->freeTail >= 0) m->items[m->freeTail].poolNext = int16_t(i);
    else m->freeHead = int16_t(i);
    m->freeTail = int16_t(i);
}

int32_t sceneLength(const LYMAIN* m, int scene)
{
    const auto& sc = m->file.scenes();
    if (scene < 0 || size_t(scene) >= sc.size()) return 0;
    // Keeps the low 16 bits as a signed value: a stored 0x1003C gives 60.
    return int16_t(sc[scene].length & 0xFFFF);
}

// Runs the first event whose frame equals the whole part of the scene's current time. Jumps and
// stops are merely flagged; the end marker carries them out when the walk reaches it, so the nodes
// in between are still evaluated at the old frame.
void fireEvents(LYMAIN* m, int i)
{
    const uint8_t* d = m->file.data();
    const Node& n = m->file.nodes()[m->items[i].node];
    LYPLAYSTATE& ps = m->items[m->items[i].root].play;
    const int32_t f = wholeFrames(ps.current);
    uint32_t e = n.events;
    for (uint32_t k = 0; k < n.eventCount; ++k) {
        const uint8_t* ev = d + e;
        e += rd16(ev);
        if (rds32(ev + 4) != f) continue;
        switch (rd16(ev + 2)) {
        case 1:
            // Flags 3 hang the new scene under this event item and follow siblings. updateChain
            // reads the child link after this call, so the scene is evaluated in the same update.
            lyMainStartScene(m, i, rds32(ev + 8), 3);
            break;
        case 2:
            if (rd16(ev + 8) == 0) {
                int32_t target = rds32(ev + 12);
                const int32_t last = sceneLength(m, ps.scene) - 1;
                // In a scene of 60 frames a target of 99 becomes 59. The lower bound comes second,
                // which turns the -1 of an empty scene into 0.
                if (target > last) target = last;
                if (target < 0) target = 0;
                ps.jumpTarget = float(target);
                ps.flags |= kPlayJump;
            } else if (rd16(ev + 8) == 1) {
                ps.flags |= kPlayStop;
            }
            break;
        case 3:
            // Taken when branchValue matches. Type 1 gives a scene index, this one a stored scene
            // number. The scene being played jumps itself; another scene is started as a child and
            // the jump is set on that one.
            if (rd16(ev + 8) == 0 && rds32(ev + 12) == m->branchValue) {
                LYPLAYSTATE* target = &ps;
                const int32_t number = rds32(ev + 16);
                const auto& sc = m->file.scenes();
                const bool same = ps.scene >= 0 && size_t(ps.scene) < sc.size() && sc[ps.scene].number == number;
                if (!same) {
                    int idx = -1;
                    for (size_t s = 0; s < sc.size(); ++s)
                        if (sc[s].number == number) { idx = int(s); break; }
                    const int r = idx >= 0 ? lyMainStartScene(m, i, idx, 3) : -1;
                    if (r < 0) break;
                    target = &m->items[r].play;
                }
                target->jumpTarget = float(rds32(ev + 20));
                target->flags |= kPlayJump;
            }
            break;
        case 5:
            if (m->eventCallback) {
                // One pointer leads into the bound buffer and the array lives on this stack frame,
                // so a callback that needs the data later has to copy it.
                const void* values[2] = {ev + 8, m->eventUser};
                m->eventCallback(m, 0, values, 2);
            }
            break;
        default:
            break;
        }
        break;  // only the first event of the frame fires
    }
}

// 0 nothing, 1 evaluate, 2 evaluate hidden, 3 the end marker ended or stopped.
int stepItem(LYMAIN* m, int i, float dt)
{
    // Apart from firing events, nodes are only classified here. The end marker moves its scene's
    // time, and it was appended after the nodes so that they are evaluated first.
    LYLISTITEM& it = m->items[i];
    if (it.kind == kItemRoot) return 0;
    if (it.kind == kItemNode) {
        const Node& n = m->file.nodes()[it.node];
        if (n.type == kNodeEvents) {
            fireEvents(m, i);
            return 0;
        }
        if (n.type == kNodeSceneHead || !n.evaluated) return 0;
        // Evaluated so that the group's matrix and opacity reach its children, though the group
        // itself is not shown.
        if (n.type == kNodeGroup) return 2;
        if (n.corners == 0) return 0;
        return 1;
    }
    LYLISTITEM& root = m->items[it.root];
    LYPLAYSTATE& ps = root.play;
    // A jump sets the frame without adding dt, so the next update evaluates the target frame
    // itself. A stop flagged at the same time waits until then.
    if (ps.flags & kPlayJump) {
        ps.current = ps.jumpTarget;
        ps.flags &= ~kPlayJump;
        return 0;
    }
    if (ps.flags & kPlayStop) {
        ps.flags &= ~kPlayStop;
        // Releasing the marker freezes the scene: its nodes remain, but later updates no longer
        // advance the time.
        releaseOne(m, i);
        return 3;
    }
    bool end = false;
    // control 2 ends the scene at once, other non-zero values hold the time, and 0 lets it run.
    if (ps.control == 2) {
        end = true;
    } else if (ps.control != 0) {
        return 0;
    } else if (ps.flags & kPlayHoldFirst) {
        ps.current = float(ps.rangeFirst);
        return 0;
    } else if (!(ps.flags & kPlayBackwards)) {
        ps.current += dt;
        if (!(ps.current > float(ps.rangeLast))) {
            ps.flags &= ~kPlayRangeEnd;
            return 0;
        }
        ps.flags |= kPlayRangeEnd;
        // The excess is dropped: with a range of 0 to 60, 59.5 plus 1 restarts at 0, not at 0.5.
        // With kPlayClamp it rests at 60. Without kPlayLoop the scene ends as well.
        ps.current = float((ps.flags & kPlayClamp) ? ps.rangeLast : ps.rangeFirst);
        end = !(ps.flags & kPlayLoop);
    } else {
        ps.current -= dt;
        // Reaching the first frame already counts as the end here, whereas forward play has to
        // pass the last one: in a range of 0 to 60, stepping from 1 to 0 wraps to 60.
        if (!(ps.current <= float(ps.rangeFirst))) {
            ps.flags &= ~kPlayRangeEnd;
            return 0;
        }
        ps.flags |= kPlayRangeEnd;
        ps.current = float((ps.flags & kPlayClamp) ? ps.rangeFirst : ps.rangeLast);
        end = !(ps.flags & kPlayLoop);
    }
    if (!end) return 0;
    ps.flags = (ps.flags & ~kPlayPlaying) | kPlayFinished;
    return 3;
}

void slerp(const float* a, const float* bIn, float t, float* out)
{
    float b[4] = {bIn[0], bIn[1], bIn[2], bIn[3]};
    float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    if (c < 0.0f) {
        for (float& v : b) v = -v;
        c = -c;
    }
    float sa, sb;
    // When c is 1 the division below would be by zero, and rounding may push c above 1, where acos
    // has no result, so the blend is linear then.
    if (1.0f - c > 0.0f) {
        const float th = std::acos(c);
        const float s = std::sin(th);
        sa = std::sin((1.0f - t) * th) / s;
        sb = std::sin(t * th) / s;
    } else {
        sa = 1.0f - t;
        sb = t;
    }
    for (int k = 0; k < 4; ++k) out[k] = sa * a[k] + sb * b[k];
}

void evalTransforms(const LYMAIN* m, const Node& n, int32_t f, LYPRIM& p)
{
    const uint8_t* d = m->file.data();
    float* out[4] = {p.translation, p.rotation, p.scale, p.pivot};
    p.quaternion = false;
    for (int t = 0; t < 4; ++t) {
        const KeyPos kp = findKeys(d, n.xf[t], kTransformKey, f);
        const uint8_t* k0 = d + n.xf[t].keys + kp.k0 * kTransformKey;
        const uint8_t* k1 = d + n.xf[t].keys + kp.k1 * kTransformKey;
        const uint8_t mode = k0[2];
        const float tout = rdf(k0 + 8), tin = rdf(k1 + 4);
        float* v = out[t];
        if (t == 1) {
            // Form 3 stores quaternions; other forms are read as one angle about z in degrees,
            // which applyMatrix converts.
            if (n.rotForm == 3) {
                const float a[4] = {rdf(k0 + 12), rdf(k0 + 16), rdf(k0 + 20), rdf(k0 + 24)};
                const float b[4] = {rdf(k1 + 12), rdf(k1 + 16), rdf(k1 + 20), rdf(k1 + 24)};
                slerp(a, b, kp.t, v);
                p.quaternion = true;
            } else {
                v[0] = v[1] = 0.0f;
                v[2] = curve(rdf(k0 + 20), rdf(k1 + 20), kp.t, mode, tout, tin);
                v[3] = 1.0f;
            }
            continue;
        }
        v[0] = curve(rdf(k0 + 12), rdf(k1 + 12), kp.t, mode, tout, tin);
        v[1] = curve(rdf(k0 + 16), rdf(k1 + 16), kp.t, mode, tout, tin);
        v[2] = rdf(k0 + 20);
        v[3] = 1.0f;
    }
}

void evalCorners(const LYMAIN* m, const Node& n, int32_t f, LYPRIM& p)
{
    const uint8_t* d = m->file.data();
    const bool uv = n.flags & kFlagUv, col = n.flags & kFlagColour;
    const bool same = n.flags & kFlagSameColour;
    LYCORNER c[4];
    for (int i = 0; i < n.keyed; ++i) {
        LYCORNER& k = c[i];
        if (n.form == 0) {
            const KeyPos kp = findKeys(d, n.pos[i], 48, f);
            const uint8_t* a = d + n.pos[i].keys + kp.k0 * 48;
            const uint8_t* b = d + n.pos[i].keys + kp.k1 * 48;
            float* dst[3] = {&k.x, &k.y, &k.z};
            // Each axis has its own 12 bytes of mode and tensions ahead of the values: for y the
            // mode is at 14, the incoming tension at 16, the outgoing one at 20 and the value at
            // 0x28.
            for (int j = 0; j < 3; ++j)
                *dst[j] = curve(rdf(a + 0x24 + 4 * j), rdf(b + 0x24 + 4 * j), kp.t, a[12 * j + 2],
                                rdf(a + 12 * j + 8), rdf(b + 12 * j + 4));
        } else {
            const KeyPos kp = findKeys(d, n.pos[i], 12, f);
            const uint8_t* a = d + n.pos[i].keys + kp.k0 * 12;
            const uint8_t* b = d + n.pos[i].keys + kp.k1 * 12;
            float* dst[3] = {&k.x, &k.y, &k.z};
            for (int j = 0; j < 3; ++j) {
                const float va = rds16(a + 4 + 2 * j), vb = rds16(b + 4 + 2 * j);
                *dst[j] = va + kp.t * (vb - va);
            }
        }
        if (uv) {
            const uint32_t size = n.form ? 12 : 20, at = n.form ? 4 : 12;
            const KeyPos kp = findKeys(d, n.uv[i], size, f);
            // Texture coordinates do not blend: the earlier key's values hold until the frame of
            // the next key.
            const uint8_t* a = d + n.uv[i].keys + (kp.t >= 1.0f ? kp.k1 : kp.k0) * size;
            k.u = rdf(a + at);
            k.v = rdf(a + at + 4);
        }
        if (!col) {
            k.r = k.g = k.b = k.a = 255;
        } else if (same && i > 0) {
            k.r = c[0].r, k.g = c[0].g, k.b = c[0].b, k.a = c[0].a;
        } else {
            const uint32_t size = n.form ? 8 : 16, at = n.form ? 4 : 12;
            const KeyPos kp = findKeys(d, n.col[i], size, f);
            const uint8_t* a = d + n.col[i].keys + kp.k0 * size;
            const uint8_t* b = d + n.col[i].keys + kp.k1 * size;
            uint8_t* dst[4] = {&k.r, &k.g, &k.b, &k.a};
            for (int j = 0; j < 4; ++j) {
                const float va = a[at + j], vb = b[at + j];
                const float v = n.form ? va + kp.t * (vb - va) : curve(va, vb, kp.t, a[2], rdf(a + 8), rdf(b + 4));
                *dst[j] = toByte(v);
            }
        }
    }
    if (n.form != 0) {
        // The two keyed corners lie opposite each other in a rectangle: a = (0, 0) and b = (100,
        // 50) give (0, 0), (100, 0), (0, 50) and (100, 50) in slots 0 to 3.
        const LYCORNER a = c[0], b = c[1];
        c[0] = a;
        c[3] = b;
        c[1] = a;
        c[1].x = b.x;
        c[1].u = b.u;
        c[2] = a;
        c[2].y = b.y;
        c[2].v = b.v;
        if (col) {
            c[1].r = b.r, c[1].g = b.g, c[1].b = b.b, c[1].a = b.a;
            if (same) c[1].r = a.r, c[1].g = a.g, c[1].b = a.b, c[1].a = a.a;
            c[3].r = a.r, c[3].g = a.g, c[3].b = a.b, c[3].a = a.a;
        }
    }
    for (int i = 0; i < 4; ++i) p.corners[i] = c[i];
}

// Active sprite key at frame f, or null.
const uint8_t* activeSprite(const LYMAIN* m, const Node& n, int32_t f)
{
    // Finds the first key at or after f; an exact hit is active as it is. Otherwise flag 1 of a
    // key covers the time before it and flag 2 the time after it. With keys at 10 and 20, frame 15
    // uses the key at 10 if that has flag 2 and the key at 20 has flag 1.
    if (n.spriteCount == 0) return nullptr;
    const uint8_t* d = m->file.data();
    auto key = [&](uint32_t i) { return d + n.sprite + i * n.spriteStride; };
    auto frame = [&](uint32_t i) { return int32_t(rds16(key(i) + 4)); };
    auto show = [&](uint32_t i) { return rd32(key(i) + 0x10); };
    uint32_t i = 0;
    while (i < n.spriteCount && frame(i) < f) ++i;
    if (i == n.spriteCount) return (show(i - 1) & 2) ? key(i - 1) : nullptr;
    if (frame(i) == f) return key(i);
    if (i == 0) return (show(0) & 1) ? key(0) : nullptr;
    return ((show(i) & 1) && (show(i - 1) & 2)) ? key(i - 1) : nullptr;
}

// Without an active sprite key the node lacks kPrimVisible but is still evaluated in full, because
// its children build on its matrix and opacity.
void evalNode(LYMAIN* m, const Node& n, int32_t f, LYPRIM& p)
{
    evalTransforms(m, n, f, p);
    evalCorners(m, n, f, p);
    const uint8_t* k = activeSprite(m, n, f);
    uint32_t blend;
    if (k) {
        const bool v2 = m->file.version() >= 2;
        p.texIndex = v2 ? rds16(k + 8) : 0;
        blend = v2 ? (k[0x0A] & 7) : 0;
        p.text = m->file.text(rds32(k + 0x14));
        p.flags = blend | kPrimVisible;
    } else {
        p.texIndex = n.texIndex;
        p.text = nullptr;
        p.flags = n.blend & 7;
    }
    if (n.type != kNodeTextured) p.texIndex = -1;
    p.flags |= uint32_t(n.corners & 7) << 8;
}

// Extends the player's matrix in place, which is how children inherit it. Scale and rotation act
// about the pivot: from an identity matrix, with no translation or scaling, pivot (50, 0) and 90
// degrees take (60, 0) to (10, 0), (0, 10) and then (50, 10), stored as (49.5, 9.5).
void applyMatrix(LYMAIN* m, const Node& n, LYPRIM& p)
{
    float* M = m->matrix;
    translate(M, p.translation[0], p.translation[1], p.translation[2]);
    translate(M, p.pivot[0], p.pivot[1], p.pivot[2]);
    float r[16];
    identity(r);
    if (p.quaternion) {
        const float x = p.rotation[0], y = p.rotation[1], z = p.rotation[2], w = p.rotation[3];
        r[0] = 1 - 2 * (y * y + z * z);
        r[1] = 2 * (x * y - z * w);
        r[2] = 2 * (x * z + y * w);
        r[4] = 2 * (x * y + z * w);
        r[5] = 1 - 2 * (x * x + z * z);
        r[6] = 2 * (y * z - x * w);
        r[8] = 2 * (x * z - y * w);
        r[9] = 2 * (y * z + x * w);
        r[10] = 1 - 2 * (x * x + y * y);
    } else {
        const float a = p.rotation[2] * 0.017453292f;
        const float cs = std::cos(a), sn = std::sin(a);
        r[0] = cs;
        r[1] = sn;
        r[4] = -sn;
        r[5] = cs;
    }
    rightMultiply(M, r);
    float s[16];
    identity(s);
    s[0] = p.scale[0];
    s[5] = p.scale[1];
    s[10] = p.scale[2];
    rightMultiply(M, s);
    translate(M, -p.pivot[0], -p.pivot[1], -p.pivot[2]);
    p.translation[0] = M[12];
    p.translation[1] = M[13];
    p.translation[2] = M[14];
    for (int i = 0; i < n.corners && i < 4; ++i) {
        LYCORNER& c = p.corners[i];
        const float x = c.x, y = c.y, z = c.z;
        c.x = M[0] * x + M[4] * y + M[8] * z + M[12] - 0.5f;
        c.y = M[1] * x + M[5] * y + M[9] * z + M[13] - 0.5f;
        c.z = M[2] * x + M[6] * y + M[10] * z + M[14];
    }
}

void evaluate(LYMAIN* m, int i, int s, const Inherit& in, Inherit& child)
{
    LYLISTITEM& it = m->items[i];
    const Node& n = m->file.nodes()[it.node];
    const LYPLAYSTATE& ps = m->items[it.root].play;
    bool shown = true;
    int32_t f = wholeFrames(ps.current);
    // Below an evaluated node whose summed last frame is positive, time is relative to the
    // ancestors. With d = 10, e = 100, a current frame of 45 and a parent range of 0 to 20, w is
    // 35 and wraps to 15. Past e the node is hidden and w stays unwrapped.
    if (in.e > 0) {
        float w = ps.current - float(in.d);
        if (wholeFrames(ps.current) > in.e) {
            shown = false;
        } else {
            const LYLISTITEM& par = m->items[it.parent >= 0 ? it.parent : i];
            const int32_t first = par.kind == kItemRoot ? par.play.rangeFirst : par.rangeFirst;
            const int32_t last = par.kind == kItemRoot ? par.play.rangeLast : par.rangeLast;
            const int64_t r = int64_t(last) - first;
            if (w >= 0.0f && r > 0 && w > float(r)) w -= float(r * (wholeFrames(w) / r));
        }
        f = wholeFrames(w);
    }
    LYPRIM& p = it.prim;
    p.sceneIndex = 0;
    p.nodeIndex = n.objectIndex;
    evalNode(m, n, f, p);
    if (s == 2 || !shown || in.hidden || n.type == kNodeHidden || n.type == kNodeRefHidden)
        p.flags &= ~kPrimVisible;
    // Corner 0's alpha serves for the whole node. A parent opacity of 0.5 and a corner alpha of
    // 255 give an alpha byte of 127, while the children receive the unrounded 0.5.
    const float opacity = in.opacity * float(p.corners[0].a) / 255.0f;
    p.alpha = toByte(opacity * 255.0f);
    applyMatrix(m, n, p);
    child.opacity = opacity;
    child.d = int32_t(int64_t(in.d) + n.first);
    child.e = int32_t(int64_t(in.e) + n.last);
}

void updateChain(LYMAIN* m, int first, bool chain, const Inherit& in, float dt)
{
    for (int i = first; i >= 0;) {
        // Fetched before the step, which may release the item and wipe its links.
        const int next = chain ? m->items[i].next : -1;
        lyMatrixPush(m);
        const int s = stepItem(m, i, dt);
        LYLISTITEM& it = m->items[i];
        if (it.inUse) {
            Inherit child = in;
            bool skip = false;
            if (it.kind == kItemRoot) {
                if (it.play.flags & kPlayHidden) child.hidden = true;
            } else if (it.kind == kItemNode && m->file.nodes()[it.node].type == kNodeRootSkip &&
                       it.parent >= 0 && m->items[it.parent].kind == kItemRoot) {
                skip = true;
            }
            if (s == 1 || s == 2) evaluate(m, i, s, in, child);
            if (!skip && it.child >= 0) updateChain(m, it.child, true, child, dt);
        }
        lyMatrixPop(m);
        // Waits until the recursion has left the subtree; releasing it from the end marker would
        // free items still being walked.
        if (it.inUse && it.kind == kItemRoot && (it.play.flags & kPlayFinished)) releaseOne(m, i);
        i = next;
        if (i >= 0 && !m->items[i].inUse) break;
    }
}

// Parents come before their children, and siblings in chain order, which fixes the order of the
// primitives. Hidden ones are listed too, so kPrimVisible has to be checked when drawing.
void collect(LYMAIN* m, int first)
{
    for (int i = first; i >= 0; i = m->items[i].next) {
        const LYLISTITEM& it = m->items[i];
        if (it.kind == kItemNode) {
            const Node& n = m->file.nodes()[it.node];
            if (isDrawType(n.type) && n.evaluated && m->primCount < kPoolItems)
                m->prims[m->primCount++] = int16_t(i);
        }
        if (it.child >= 0) collect(m, it.child);
    }
}

}  // namespace

void lyMatrixIdentity(LYMAIN* m) { identity(m->matrix); }

bool lyMatrixPush(LYMAIN* m)
{
    // Pushes beyond the stack are counted rather than stored; the matching pops use up that count
    // first, so the pairs stay balanced.
    if (m->depth >= kMatrixDepth) {
        ++m->skipped;
        return false;
    }
    for (int i = 0; i < 16; ++i) m->stack[m->depth][i] = m->matrix[i];
    ++m->depth;
    return true;
}

void lyMatrixPop(LYMAIN* m)
{
    if (m->skipped > 0) {
        --m->skipped;
        return;
    }
    if (m->depth <= 0) return;
    --m->depth;
    for (int i = 0; i < 16; ++i) m->matrix[i] = m->stack[m->depth][i];
}

void lyMainCreate(LYMAIN* m)
{
    lyMainDestroy(m);
    m->file.clear();
    m->refs.clear();
    m->depth = 0;
    m->skipped = 0;
    m->rootHead = -1;
    m->branchValue = 0;
    m->eventCallback = nullptr;
    m->eventUser = nullptr;
    m->primCount = 0;
    std::snprintf(m->poolName, sizeof m->poolName, "LIST_SERIAL %d", g_poolSerial++);
    for (int i = 0; i < kPoolItems; ++i) {
        m->items[i] = LYLISTITEM();
        m->items[i].serial = int16_t(i);
        m->items[i].poolNext = int16_t(i + 1 < kPoolItems ? i + 1 : -1);
    }
    m->freeHead = 0;
    m->freeTail = kPoolItems - 1;
    identity(m->matrix);
}

// Gives back the name slot and nothing else; played items and the bound file are left as they are.
void lyMainDestroy(LYMAIN* m)
{
    if (m->nameSlot >= 0 && m->nameSlot < 8 && g_names[m->nameSlot].player == m) {
        g_names[m->nameSlot] = NameSlot{};
        --g_namesTaken;
    }
    m->nameSlot = -1;
}

bool lyMainBind(const uint8_t* data, size_t size, LYMAIN* m, const char* name, std::string& error)
{
    // A new buffer invalidates every played tree.
    while (m->rootHead >= 0) releaseOne(m, m->rootHead);
    // The release above has to come first, because releaseOne writes to refs through node indices
    // of the old buffer.
    const bool ok = m->file.bind(data, size, error);
    m->refs.assign(m->file.nodes().size(), -1);
    if (ok && name && m->nameSlot < 0) {
        for (int i = 0; i < 8; ++i)
            if (!g_names[i].player) {
                std::snprintf(g_names[i].name, sizeof g_names[i].name, "%s", name);
                g_names[i].player = m;
                m->nameSlot = i;
                ++g_namesTaken;
                break;
            }
    }
    return ok;
}

// Takes the head of the free list and resets it except for the serial, so links and flags of an
// earlier use are gone.
int lyMainGetListItem(LYMAIN* m)
{
    const int i = m->freeHead;
    if (i < 0) return -1;
    m->freeHead = m->items[i].poolNext;
    if (m->freeHead < 0) m->freeTail = -1;
    const int16_t serial = m->items[i].serial;
    m->items[i] = LYLISTITEM();
    m->items[i].serial = serial;
    m->items[i].inUse = true;
    return i;
}

int lyMainFreeItems(LYMAIN* m)
{
    int n = 0;
    for (int i = m->freeHead; i >= 0; i = m->items[i].poolNext) ++n;
    return n;
}

// Flag 1 puts the scene under item, otherwise it joins the end of item's chain; a negative item
// makes a new top-level root. Flag 2 builds the first node's siblings as well.
int lyMainStartScene(LYMAIN* m, int item, int scene, uint32_t flags)
{
    const auto& scenes = m->file.scenes();
    if (scene < 0 || size_t(scene) >= scenes.size() || scenes[scene].firstNode < 0) return -1;
    if (item >= kPoolItems || (item >= 0 && !m->items[item].inUse)) return -1;
    const int r = lyMainGetListItem(m);
    if (r < 0) return -1;
    LYLISTITEM& root = m->items[r];
    root.kind = kItemRoot;
    root.node = scenes[scene].firstNode;
    root.root = int16_t(r);
    root.play.flags |= kPlaySceneRoot;
    root.play.current = 0.0f;
    root.play.control = 0;
    root.play.rangeFirst = 0;
    root.play.rangeLast = sceneLength(m, scene);
    root.play.scene = scene;
    if (item >= 0 && (flags & 1)) appendChild(m, item, r);
    else if (item >= 0) appendAfter(m, item, r);
    else appendRoot(m, r);

    int start = root.node;
    bool walk = flags & 2;
    if (m->file.nodes()[start].type == kNodeSceneHead) {
        start = m->file.nodes()[start].child;
        walk = true;
    }
    if (start >= 0) build(m, r, start, walk, r, 0);
    if (m->items[r].child >= 0) {
        // Added after the nodes so that it is stepped last. If build ran out of items there is
        // none left for the marker either, so a partial tree is released here instead of being
        // returned.
        const int e = lyMainGetListItem(m);
        if (e < 0) {
            releaseOne(m, r);
            return -1;
        }
        m->items[e].kind = kItemEnd;
        m->items[e].root = int16_t(r);
        appendChild(m, r, e);
    }
    m->items[r].play.flags |= kPlayPlaying;
    return r;
}

// The walk starts from the matrix the player currently holds and puts it back afterwards. False
// can also mean that the scene finished and was released in this call; the caller must then drop
// the index.
bool lyMainUpdate(LYMAIN* m, int root, float dt)
{
    if (root < 0 || root >= kPoolItems || !m->items[root].inUse || m->items[root].kind != kItemRoot) return false;
    updateChain(m, root, false, Inherit(), dt);
    return m->items[root].inUse;
}

void lyMainReleaseItem(LYMAIN* m, int item, bool siblings)
{
    if (item < 0 || item >= kPoolItems) return;
    while (item >= 0 && m->items[item].inUse) {
        const int next = siblings ? m->items[item].next : -1;
        releaseOne(m, item);
        item = next;
    }
}

// The list belongs to the player and is rebuilt by each call, so one root's primitives must be
// used before another root is collected.
int lyMainCollectPrims(LYMAIN* m, int root)
{
    m->primCount = 0;
    if (root < 0 || root >= kPoolItems || !m->items[root].inUse) return 0;
    if (m->items[root].child >= 0) collect(m, m->items[root].child);
    return m->primCount;
}

int lyMainGetSceneNode(LYMAIN* m, int scene, int index) { return m->file.sceneNode(scene, index); }

void lyMainFindObject(LYMAIN* m, const char* name, int& scene, int& index)
{
    const int n = m->file.findNamed(name);
    scene = n < 0 ? -1 : m->file.nodes()[n].scene;
    index = n < 0 ? -1 : m->file.nodes()[n].index;
}

bool lyMainLookupLabel(LYMAIN* m, int node, const char* name, int32_t& value)
{
    return m->file.lookupLabel(node, name, value);
}

int lyMainSceneCount(LYMAIN* m) { return int(m->file.scenes().size()); }

int lyMainNodeCount(LYMAIN* m, int scene)
{
    const auto& sc = m->file.scenes();
    return scene < 0 || size_t(scene) >= sc.size() ? 0 : sc[scene].nodeCount;
}

int lyMainFrameRate(LYMAIN* m) { return m->file.frameRate(); }
int lyMainTextureCount(LYMAIN* m) { return m->file.textureCount(); }
const char* lyMainTextureName(LYMAIN* m, int i) { return m->file.textureName(i); }
const char* lyMainObjectName(LYMAIN* m, int objectIndex) { return m->file.objectName(objectIndex); }

}  // namespace ly
