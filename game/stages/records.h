#pragma once
// Timed stage elements: source records made into elements through the type
// tables, a tree that owns them and a visitor that walks it by frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vek/vector.h"

// A bounds-checked view of one source record: 27 fields of 32 bits (two
// unread, the frame, POS, DIR, VEL, nine unread, two SIZE corners).
class StageRecordView {
public:
    static constexpr size_t kFields = 27;
    static constexpr size_t kBytes = kFields * 4;

    // Valid only when `size` holds a whole record.
    StageRecordView(const void* data, size_t size);
    bool valid() const { return data_ != nullptr; }

    int32_t frame() const { return intField(2); }
    // (x, y, z) of the three fields from `first`, w = 1.
    vek::vector4 triple(size_t first) const;
    vek::vector4 pos() const { return triple(3); }   // VELOCITY in a scroll record
    vek::vector4 dir() const { return triple(6); }
    vek::vector4 vel() const { return triple(9); }
    vek::vector4 size1() const { return triple(21); }
    vek::vector4 size2() const { return triple(24); }

    float floatField(size_t i) const;
    int32_t intField(size_t i) const;

private:
    const unsigned char* data_ = nullptr;
};

class StageResElemBase {
public:
    StageResElemBase();
    virtual ~StageResElemBase() = default;
    bool isActiveAt(int32_t frame) const { return start <= frame && frame <= end; }

    int32_t start = -1, end = -1;
    int32_t serial;
    int32_t kind = 0;
};

struct StageResVelocity {
    virtual ~StageResVelocity() = default;
    vek::vector4 velocity{0, 1, 0, 1};
};
struct StageResPosition {
    vek::vector4 position{0, 0, 0, 1};
};
struct StageResBox {
    vek::vector4 corner0{0, 0, 0, 1}, corner1{0, 0, 0, 1};
};

class StageResElemEndMark : public StageResElemBase {
public:
    StageResElemEndMark() { kind = 16; }
};
class StageResElemScroll : public StageResElemBase, public StageResVelocity {
public:
    StageResElemScroll() { kind = 3; }
};
class StageResElemStaticGround : public StageResElemBase, public StageResPosition, public StageResBox {
public:
    StageResElemStaticGround() { kind = 1; }
};
// The twelve enemy kinds: kind 4 (Type01) to 15 (Type12).
class StageResElemEnemy : public StageResElemBase, public StageResPosition, public StageResVelocity {
protected:
    explicit StageResElemEnemy(int32_t k) { kind = k; }
};
#define STAGE_RES_ENEMY(Name, Kind) \
    class Name : public StageResElemEnemy { \
    public: \
        Name() : StageResElemEnemy(Kind) {} \
    };
STAGE_RES_ENEMY(StageResElemType01MediumBlock, 4)
STAGE_RES_ENEMY(StageResElemType02LargeBlock, 5)
STAGE_RES_ENEMY(StageResElemType03LongBlock, 6)
STAGE_RES_ENEMY(StageResElemType04FighterStraight, 7)
STAGE_RES_ENEMY(StageResElemType05Shell, 8)
STAGE_RES_ENEMY(StageResElemType06LargeCarrier, 9)
STAGE_RES_ENEMY(StageResElemType07Turtle, 10)
STAGE_RES_ENEMY(StageResElemType08HeavyFighterRun, 11)
STAGE_RES_ENEMY(StageResElemType09EggMine, 12)
STAGE_RES_ENEMY(StageResElemType10LargeHatchFighter, 13)
STAGE_RES_ENEMY(StageResElemType11SmallHatch, 14)
STAGE_RES_ENEMY(StageResElemType12SmallHatchLaser, 15)
#undef STAGE_RES_ENEMY

typedef void (*StageRecordDump)(const StageRecordView& record, int indent, const char* tag);
typedef StageResElemBase* (*StageRecordFactory)(const StageRecordView& record);

struct StageResDumpEntry {
    int32_t code;
    const char* tag;
    StageRecordDump dump;
};
struct StageResFactoryEntry {
    int32_t code;
    const char* tag;
    StageRecordFactory create;
};
// Codes 3, 4 ... 15, 1, 2, then an all-zero row.
extern const StageResDumpEntry stageResDumpTable[16];
extern const StageResFactoryEntry stageResFactoryTable[16];

// Dumps to standard output: the tag, then the record's values, each line
// indented by `indent` spaces.
void dumpEndMarkRecord(const StageRecordView& record, int indent, const char* tag);
void dumpScrollRecord(const StageRecordView& record, int indent, const char* tag);
void dumpStaticGroundRecord(const StageRecordView& record, int indent, const char* tag);
void dumpEnemyRecord(const StageRecordView& record, int indent, const char* tag);

StageResElemBase* newElemEndMark(const StageRecordView& record);
StageResElemBase* newElemScroll(const StageRecordView& record);
StageResElemBase* newElemStaticGround(const StageRecordView& record);
// Position (POS x, POS y, 0); velocity DIR times the length of VEL.
StageResElemBase* newElemType01MediumBlock(const StageRecordView& record);
StageResElemBase* newElemType02LargeBlock(const StageRecordView& record);
StageResElemBase* newElemType03LongBlock(const StageRecordView& record);
StageResElemBase* newElemType04FighterStraight(const StageRecordView& record);
StageResElemBase* newElemType05Shell(const StageRecordView& record);
StageResElemBase* newElemType06LargeCarrier(const StageRecordView& record);
StageResElemBase* newElemType07Turtle(const StageRecordView& record);
StageResElemBase* newElemType08HeavyFighterRun(const StageRecordView& record);
StageResElemBase* newElemType09EggMine(const StageRecordView& record);
StageResElemBase* newElemType10LargeHatchFighter(const StageRecordView& record);
StageResElemBase* newElemType11SmallHatch(const StageRecordView& record);
StageResElemBase* newElemType12SmallHatchLaser(const StageRecordView& record);

// The element of a record of that type code; null with the reason when the
// record is short or the code unknown.
StageResElemBase* makeStageResElem(int32_t code, const void* data, size_t size, std::string& error);
// The dump of a record of that type code; false with the reason as above.
bool dumpStageRecord(int32_t code, const void* data, size_t size, int indent, std::string& error);

// The owner of the element tree.
class ExStage {
public:
    struct Node {
        Node* next = nullptr;
        Node* child = nullptr;
        std::vector<unsigned char> data;
        StageResElemBase* element = nullptr;
    };

    virtual ~ExStage();
    virtual bool isBusy() const { return false; }
    // Called with each node just before it is freed.
    virtual void onFreeNode(Node*) {}
    virtual int32_t pass(int32_t, int32_t value) { return value; }

    // Frees the list and every child list (not the elements).
    void freeTree(Node* first);
    // Frees one node (not its children); returns its next sibling.
    Node* eraseNode(Node* node);
    // Nodes of the list and all children, depth first, from `count`; with
    // `freeElements` each node's element is deleted and its pointer cleared.
    int32_t countNodes(Node* first, int32_t count, bool freeElements);

    Node* first = nullptr;
};

class StageRes : public ExStage {
public:
    ~StageRes() override;
    // Deletes every element.
    void clear();

    std::string name;
    int32_t count = 0;
};

class StageProc {
public:
    StageProc() = default;
    virtual ~StageProc();
    virtual int32_t Process(StageResElemBase* element, int32_t value);

    // The resource to walk, kept alive while it is walked.
    void Attach(const std::shared_ptr<StageRes>& resource);
    // Processes each top-level element active at the frame, and every child
    // below it with the value its parent's processing returned.
    void Walk(int32_t frame);

private:
    void walkChildren(ExStage::Node* first, int32_t value);

    StageRes* resource_ = nullptr;
    std::shared_ptr<StageRes> keep_;
};
