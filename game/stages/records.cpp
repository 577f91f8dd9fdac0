/*
 * Turns raw stage records into elements or printed text, and manages the tree that holds the
 * elements. A type code selects a row in one of two parallel tables, and the row's function reads
 * the record through a bounds-checked view. Nodes and elements are freed separately: ExStage
 * deletes nodes, while StageRes deletes the elements first. StageProc walks an attached tree by
 * frame and passes each processing result down to the children.
 */
#include "game/stages/records.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Atomic, so elements made on different threads still get different serials; the first is 0.
std::atomic<int32_t> nextSerial{0};

void indentLine(int indent) {
    // The width pads a single space, so an indent of 0 would still print one space without the
    // test.
    if (indent > 0) std::printf("%*s", indent, " ");
}

void printTriple(int indent, const char* label, const vek::vector4& v) {
    indentLine(indent);
    std::printf("%s[%1.3f, %1.3f, %1.3f]\n", label, v.x, v.y, v.z);
}

// VEL gives only the speed and DIR the heading: DIR (0, -1, 0) with VEL (3, 4, 0) gives velocity
// (0, -5, 0). DIR is not normalized, so a length other than 1 scales the speed too.
template <class E>
StageResElemBase* newEnemy(const StageRecordView& r) {
    E* e = new E();
    // The same start and end make the element active in exactly one frame.
    e->start = e->end = r.frame();
    const vek::vector4 p = r.pos();
    e->position = vek::vector4(p.x, p.y, 0.0f, 1.0f);
    const vek::vector4 d = r.dir(), v = r.vel();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    e->velocity = vek::vector4(d.x * speed, d.y * speed, d.z * speed, 1.0f);
    return e;
}
} // namespace

StageRecordView::StageRecordView(const void* data, size_t size) {
    // Short or null data leaves the view invalid, and its fields then read as 0.
    if (data && size >= kBytes) data_ = static_cast<const unsigned char*>(data);
}

int32_t StageRecordView::intField(size_t i) const {
    int32_t v = 0;
    // Copying the bytes avoids an unaligned read, since the record may start at any address. Field
    // i sits at byte 4 * i in the machine's own byte order, so the frame, field 2, is bytes 8 to
    // 11.
    if (data_ && i < kFields) std::memcpy(&v, data_ + 4 * i, 4);
    return v;
}

float StageRecordView::floatField(size_t i) const {
    float v = 0.0f;
    if (data_ && i < kFields) std::memcpy(&v, data_ + 4 * i, 4);
    return v;
}

vek::vector4 StageRecordView::triple(size_t first) const {
    return vek::vector4(floatField(first), floatField(first + 1), floatField(first + 2), 1.0f);
}

StageResElemBase::StageResElemBase() : serial(nextSerial.fetch_add(1)) {}

// The other dump functions call this for their tag line, so a change here shows in the output of
// all record types.
void dumpEndMarkRecord(const StageRecordView&, int indent, const char* tag) {
    indentLine(indent);
    std::printf("%s\n", tag);
}

void dumpScrollRecord(const StageRecordView& r, int indent, const char* tag) {
    dumpEndMarkRecord(r, indent, tag);
    printTriple(indent, "VELOCITY", r.pos());
}

void dumpStaticGroundRecord(const StageRecordView& r, int indent, const char* tag) {
    dumpEndMarkRecord(r, indent, tag);
    printTriple(indent, "POS", r.pos());
    const vek::vector4 a = r.size1(), b = r.size2();
    indentLine(indent);
    std::printf("SIZE[%1.3f, %1.3f, %1.3f] - [%1.3f, %1.3f, %1.3f]\n", a.x, a.y, a.z, b.x, b.y, b.z);
}

void dumpEnemyRecord(const StageRecordView& r, int indent, const char* tag) {
    dumpEndMarkRecord(r, indent, tag);
    printTriple(indent, "POS", r.pos());
    printTriple(indent, "DIR", r.dir());
    printTriple(indent, "VEL", r.vel());
}

StageResElemBase* newElemEndMark(const StageRecordView& r) {
    StageResElemEndMark* e = new StageResElemEndMark();
    e->start = e->end = r.frame();
    return e;
}

StageResElemBase* newElemScroll(const StageRecordView& r) {
    StageResElemScroll* e = new StageResElemScroll();
    e->start = e->end = r.frame();
    // A scroll record keeps its velocity in the three fields that hold the position in other
    // records.
    e->velocity = r.pos();
    return e;
}

StageResElemBase* newElemStaticGround(const StageRecordView& r) {
    StageResElemStaticGround* e = new StageResElemStaticGround();
    e->start = e->end = r.frame();
    const vek::vector4 p = r.pos();
    e->position = vek::vector4(p.x, p.y, 0.0f, 1.0f);
    // The corners are crossed: corner0 comes from the second SIZE triple and corner1 from the
    // first, whereas the dump prints them in record order.
    e->corner0 = r.size2();
    e->corner1 = r.size1();
    return e;
}

// The name pasted here must match both the StageResElem class and the table row, which builds
// newElem##Name the same way.
#define STAGE_RES_FACTORY(Name) \
    StageResElemBase* newElem##Name(const StageRecordView& r) { return newEnemy<StageResElem##Name>(r); }
STAGE_RES_FACTORY(Type01MediumBlock)
STAGE_RES_FACTORY(Type02LargeBlock)
STAGE_RES_FACTORY(Type03LongBlock)
STAGE_RES_FACTORY(Type04FighterStraight)
STAGE_RES_FACTORY(Type05Shell)
STAGE_RES_FACTORY(Type06LargeCarrier)
STAGE_RES_FACTORY(Type07Turtle)
STAGE_RES_FACTORY(Type08HeavyFighterRun)
STAGE_RES_FACTORY(Type09EggMine)
STAGE_RES_FACTORY(Type10LargeHatchFighter)
STAGE_RES_FACTORY(Type11SmallHatch)
STAGE_RES_FACTORY(Type12SmallHatchLaser)
#undef STAGE_RES_FACTORY

#define STAGE_RES_ENEMY_ROWS(column) \
    {4, "<TYPE_01_MEDIUM_BLOCK>", column(Type01MediumBlock)}, \
    {5, "<TYPE_02_LARGE_BLOCK>", column(Type02LargeBlock)}, \
    {6, "<TYPE_03_LONG_BLOCK>", column(Type03LongBlock)}, \
    {7, "<TYPE_04_FIGHTER_STRAIGHT>", column(Type04FighterStraight)}, \
    {8, "<TYPE_05_SHELL>", column(Type05Shell)}, \
    {9, "<TYPE_06_LARGE_CARRIER>", column(Type06LargeCarrier)}, \
    {10, "<TYPE_07_TURTLE>", column(Type07Turtle)}, \
    {11, "<TYPE_08_HEAVY_FIGHTER>", column(Type08HeavyFighterRun)}, \
    {12, "<TYPE_09_EGG_MINE>", column(Type09EggMine)}, \
    {13, "<TYPE_10_LARGE_HATCH_FIGHTER>", column(Type10LargeHatchFighter)}, \
    {14, "<TYPE_11_SMALL_HATCH>", column(Type11SmallHatch)}, \
    {15, "<TYPE_12_SMALL_HATCH_LASER>", column(Type12SmallHatchLaser)},
#define DUMP_COLUMN(Name) dumpEnemyRecord
#define FACTORY_COLUMN(Name) newElem##Name

const StageResDumpEntry stageResDumpTable[16] = {
    {3, "<TYPE_STATIC_GROUND>", dumpStaticGroundRecord},
    STAGE_RES_ENEMY_ROWS(DUMP_COLUMN)
    {1, "<TYPE_SCROLL>", dumpScrollRecord},
    {2, "<TYPE_END_MARK>", dumpEndMarkRecord},
    {0, nullptr, nullptr},
};

// The code is the record's number, not the element's kind. They agree for 4 to 15, but code 3
// makes kind 1, code 1 makes kind 3 and code 2 makes kind 16.
const StageResFactoryEntry stageResFactoryTable[16] = {
    {3, "<TYPE_STATIC_GROUND>", newElemStaticGround},
    STAGE_RES_ENEMY_ROWS(FACTORY_COLUMN)
    {1, "<TYPE_SCROLL>", newElemScroll},
    {2, "<TYPE_END_MARK>", newElemEndMark},
    {0, nullptr, nullptr},
};
#undef DUMP_COLUMN
#undef FACTORY_COLUMN
#undef STAGE_RES_ENEMY_ROWS

namespace {
// The table row of a code; null with the reason when the record cannot be read.
template <class Entry>
const Entry* findRow(const Entry (&table)[16], int32_t code, const StageRecordView& view, size_t size,
                     std::string& error) {
    // Tested before the code, so a short record with an unknown code reports its size.
    if (!view.valid()) {
        error = "stage record: " + std::to_string(size) + " bytes, a record has " +
                std::to_string(StageRecordView::kBytes);
        return nullptr;
    }
    // The tag test skips the closing row; without it code 0 would match and lead to a call through
    // a null function pointer.
    for (const Entry& e : table)
        if (e.tag && e.code == code) return &e;
    error = "stage record: unknown type code " + std::to_string(code);
    return nullptr;
}
} // namespace

// The caller owns the element returned. The error text is written only on failure, so an old
// message stays after a success.
StageResElemBase* makeStageResElem(int32_t code, const void* data, size_t size, std::string& error) {
    const StageRecordView view(data, size);
    const StageResFactoryEntry* row = findRow(stageResFactoryTable, code, view, size, error);
    return row ? row->create(view) : nullptr;
}

bool dumpStageRecord(int32_t code, const void* data, size_t size, int indent, std::string& error) {
    const StageRecordView view(data, size);
    const StageResDumpEntry* row = findRow(stageResDumpTable, code, view, size, error);
    if (row) row->dump(view, indent, row->tag);
    return row != nullptr;
}

ExStage::~ExStage() { freeTree(first); }

// Recursion goes down the child lists while the loop takes the siblings, so stack use grows with
// the depth of the tree and not with the length of a list.
void ExStage::freeTree(Node* node) {
    while (node) {
        freeTree(node->child);
        node->child = nullptr;
        node = eraseNode(node);
    }
}

ExStage::Node* ExStage::eraseNode(Node* node) {
    onFreeNode(node);
    // Read before the delete, because the caller continues from this sibling.
    Node* next = node->next;
    if (node == first) first = nullptr;
    delete node;
    return next;
}

// The running count goes into each child list and comes back out: two siblings, the first with one
// child, counted from 0 give 3.
int32_t ExStage::countNodes(Node* node, int32_t count, bool freeElements) {
    for (; node; node = node->next) {
        ++count;
        if (freeElements) {
            delete node->element;
            node->element = nullptr;
        }
        count = countNodes(node->child, count, freeElements);
    }
    return count;
}

StageRes::~StageRes() {
    // Must happen while the nodes still exist: the base destructor runs afterwards and frees the
    // nodes without deleting their elements.
    countNodes(first, 0, true);
    count = 0;
    name.clear();
}

void StageRes::clear() {
    // The nodes stay in the tree with null elements, which Walk skips at the top level.
    countNodes(first, 0, true);
    count = 0;
}

StageProc::~StageProc() {
    keep_.reset();
    resource_ = nullptr;
}

int32_t StageProc::Process(StageResElemBase*, int32_t) { return 0; }

void StageProc::Attach(const std::shared_ptr<StageRes>& resource) {
    // The shared pointer holds the resource alive; the raw pointer beside it is what Walk reads.
    // Attaching an empty pointer makes Walk do nothing.
    keep_ = resource;
    resource_ = resource.get();
}

// Only top-level elements are tested against the frame. Children run whenever their top-level
// ancestor does, whatever their own start and end. Process must not free the node being visited,
// since its child and next links are read afterwards.
void StageProc::Walk(int32_t frame) {
    if (!resource_) return;
    for (ExStage::Node* n = resource_->first; n; n = n->next) {
        // A node whose element was freed has nothing to process.
        if (!n->element || !n->element->isActiveAt(frame)) continue;
        walkChildren(n->child, Process(n->element, 0));
    }
}

void StageProc::walkChildren(ExStage::Node* node, int32_t value) {
    for (; node; node = node->next) {
        // A node without an element hands its parent's value on unchanged, so its children are
        // still processed.
        const int32_t r = node->element ? Process(node->element, value) : value;
        walkChildren(node->child, r);
    }
}
