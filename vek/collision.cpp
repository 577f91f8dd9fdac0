/*
 * Decides whether two collision models touch and records depth, point and normal of the contact in
 * the detector. The entry point is detect(), which unpacks groups recursively, looks at both model
 * types and hands the pair to a matching test. The tests first compare world bounding boxes, which
 * point and box models compute on demand and cache behind a dirty flag, and go on to exact
 * geometry only if those overlap. Sphere and box tests then work in the box's local frame and
 * transform the contact back, while polygon tests use the vertices as they are. The contact fields
 * are written just before a test reports success.
 */
#include "vek/collision.h"

#include <cmath>
#include <stdexcept>

namespace vek {

namespace {

// Passing w = 0 keeps the matrix's translation out of the result. The length is not normalised, so
// a scaling matrix would scale the direction too.
vector4 direction(const matrix44& m, const vector4& v)
{
    vector4 d = matrix44::transform(m, vector4(v.x, v.y, v.z, 0.0f));
    d.w = 0.0f;
    return d;
}

// Closest of the six face distances (x+, x-, y+, y-, z+, z-). A candidate wins
// when it is <= the next one and < every one after that; the first winner is
// taken, the last candidate when none wins.
int closestFace(const float d[6])
{
    for (int i = 0; i < 5; ++i) {
        if (!(d[i] <= d[i + 1]))
            continue;
        bool wins = true;
        for (int k = i + 2; k < 6; ++k)
            if (!(d[i] < d[k])) {
                wins = false;
                break;
            }
        if (wins)
            return i;
    }
    return 5;
}

// Local normal of a face, pointing from outside into the box.
vector4 faceNormal(int face)
{
    static const float n[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    return vector4(n[face][0], n[face][1], n[face][2], 0.0f);
}

// Distances are signed: positive on the inner side of a face, negative beyond it. With max.x = 1,
// a point at x = 1.3 gets d[0] = -0.3, so the smallest value marks the face that is exceeded
// furthest.
void faceDistances(const vector4& c, const vector4& max, const vector4& min, float d[6])
{
    d[0] = max.x - c.x;
    d[1] = c.x - min.x;
    d[2] = max.y - c.y;
    d[3] = c.y - min.y;
    d[4] = max.z - c.z;
    d[5] = c.z - min.z;
}

void moveOntoFace(vector4& c, int face, const vector4& max, const vector4& min)
{
    switch (face) {
    case 0: c.x = max.x; break;
    case 1: c.x = min.x; break;
    case 2: c.y = max.y; break;
    case 3: c.y = min.y; break;
    case 4: c.z = max.z; break;
    default: c.z = min.z; break;
    }
}

float component(const vector4& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

vector4 sub(const vector4& a, const vector4& b)
{
    return vector4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}

} // namespace

// The box is recomputed only while dirty is set, so code that changes the centre or radius has to
// set the flag, or the early rejection works with an outdated box.
const Box& SimplePointCollisionModel::getBoundingBox()
{
    if (dirty) {
        const vector4& c = origin.center;
        const float r = origin.radius;
        boundingBox.max = vector4(c.x + r, c.y + r, c.z + r, 1.0f);
        boundingBox.min = vector4(c.x - r, c.y - r, c.z - r, 1.0f);
        dirty = false;
    }
    return boundingBox;
}

namespace {
// std::fmin and std::fmax to the bit, inline where neither is NaN (the
// second operand where both are equal).
inline float lowerOf(float a, float b) { return a < b ? a : b <= a ? b : std::fmin(a, b); }
inline float upperOf(float a, float b) { return a > b ? a : b >= a ? b : std::fmax(a, b); }
} // namespace

const Box& BoxCollisionModel::getBoundingBox()
{
    if (dirty) {
        // The eight corners as matrix44::transform() places them (the same
        // products, summed in the same order), each product made once.
        const float* m = matrix.m;
        const float xs[2] = {box.max.x, box.min.x}, ys[2] = {box.max.y, box.min.y}, zs[2] = {box.max.z, box.min.z};
        float lo[3], hi[3];
        // World axis r depends only on row r of the matrix, so the axes are handled one at a time,
        // with the translation added last.
        for (int r = 0; r < 3; ++r) {
            const float px[2] = {m[r] * xs[0], m[r] * xs[1]};
            const float py[2] = {m[4 + r] * ys[0], m[4 + r] * ys[1]};
            const float pz[2] = {m[8 + r] * zs[0], m[8 + r] * zs[1]};
            const float w = m[12 + r] * 1.0f;
            float c[8];
            // The bits of i choose the corner: bit 0 picks x, bit 1 y and bit 2 z, with 0 for max
            // and 1 for min. Corner 5 is therefore min x, max y, min z.
            for (int i = 0; i < 8; ++i) c[i] = px[i & 1] + py[(i >> 1) & 1] + pz[(i >> 2) & 1] + w;
            // Starting from a real corner avoids an artificial starting limit that could end up in
            // the result.
            lo[r] = hi[r] = c[0];
            for (int i = 1; i < 8; ++i) {
                lo[r] = lowerOf(lo[r], c[i]);
                hi[r] = upperOf(hi[r], c[i]);
            }
        }
        boundingBox.max = vector4(hi[0], hi[1], hi[2], 1.0f);
        boundingBox.min = vector4(lo[0], lo[1], lo[2], 1.0f);
        dirty = false;
    }
    return boundingBox;
}

// There is no dirty flag here: whoever changes the vertices has to call this afterwards. Starting
// from the first vertex requires a non-empty list, hence the early return.
void SimplePolygonCollisionModel::updateBoundingBox()
{
    if (vertices.empty()) {
        boundingBox = Box();
        return;
    }
    vector4 hi = vertices[0], lo = vertices[0];
    for (const vector4& v : vertices) {
        if (v.x < lo.x) lo.x = v.x;
        if (v.y < lo.y) lo.y = v.y;
        if (v.z < lo.z) lo.z = v.z;
        if (v.x > hi.x) hi.x = v.x;
        if (v.y > hi.y) hi.y = v.y;
        if (v.z > hi.z) hi.z = v.z;
    }
    boundingBox.max = vector4(hi.x, hi.y, hi.z, 1.0f);
    boundingBox.min = vector4(lo.x, lo.y, lo.z, 1.0f);
}

// The comparisons are strict, so boxes that merely share a face do not overlap: a.max.x = 2
// against b.min.x = 2 is rejected. A flat box can still overlap one that reaches past it on both
// sides.
bool overlaps(const Box& a, const Box& b)
{
    return a.max.x > b.min.x && b.max.x > a.min.x && a.max.y > b.min.y && b.max.y > a.min.y
        && a.max.z > b.min.z && b.max.z > a.min.z;
}

bool sphereInBox(const vector4& c, float r, const Box& box)
{
    return box.min.x - r < c.x && c.x < box.max.x + r && box.min.y - r < c.y && c.y < box.max.y + r
        && box.min.z - r < c.z && c.z < box.max.z + r;
}

// Rounding can push the cosine of nearly parallel vectors slightly past 1, where acos gives NaN,
// hence the clamp. A zero-length vector divides 0 by 0; that NaN passes the clamp, and an angle
// sum containing it compares false with the callers' limit.
float angleBetween(const vector4& a, const vector4& b)
{
    float cosine = dot(a, b) / (a.length() * b.length());
    if (cosine > 1.0f)
        cosine = 1.0f;
    else if (cosine < -1.0f)
        cosine = -1.0f;
    return std::acos(cosine);
}

bool testPointPoint(CollisionDetector& d, IPointCollisionModel* a, IPointCollisionModel* b)
{
    if (!overlaps(a->getBoundingBox(), b->getBoundingBox()))
        return false;
    return touchSpheres(d, a->getPosition(), a->getRadius(), b->getPosition(), b->getRadius());
}

bool testPointBox(CollisionDetector& d, IPointCollisionModel* s, IBoxCollisionModel* x)
{
    if (!overlaps(s->getBoundingBox(), x->getBoundingBox()))
        return false;
    const float r = s->getRadius();
    const Box& local = x->getBox();
    // In the box's own frame its faces are axis-aligned. The radius is used there unchanged, which
    // presumes a matrix without scaling.
    vector4 c = matrix44::transform(x->getInverseMatrix(), s->getPosition());
    if (!sphereInBox(c, r, local))
        return false;
    // Growing the box by the radius lets the sphere be treated as a point. For a box from -1 to 1,
    // r = 0.5 and a centre at (1.2, 0, 0), the nearest grown face is x = 1.5: depth is 0.3, the
    // point is (1.5, 0, 0) and the local normal is (-1, 0, 0). The reported point is thus where
    // the centre would just leave contact, not a point on the box's surface.
    const vector4 gmax(local.max.x + r, local.max.y + r, local.max.z + r, 1.0f);
    const vector4 gmin(local.min.x - r, local.min.y - r, local.min.z - r, 1.0f);
    float dist[6];
    faceDistances(c, gmax, gmin, dist);
    const int face = closestFace(dist);
    moveOntoFace(c, face, gmax, gmin);
    d.hit = true;
    d.depth = dist[face];
    d.point = matrix44::transform(x->getMatrix(), c);
    d.normal = direction(x->getMatrix(), faceNormal(face));
    return true;
}

// Works by the separating axis theorem: two boxes are apart exactly if their projections are
// disjoint on one of 15 axes, namely three of A, three of B and nine cross products of their
// edges. When none separates them, a contact is estimated from sample points of A. The extents are
// used unscaled along the axes, so both matrices are expected to hold just rotation and
// translation.
bool testBoxBox(CollisionDetector& d, IBoxCollisionModel* a, IBoxCollisionModel* b)
{
    if (!overlaps(a->getBoundingBox(), b->getBoundingBox()))
        return false;
    const matrix44& am = a->getMatrix();
    const matrix44& ai = a->getInverseMatrix();
    const matrix44& bm = b->getMatrix();
    const matrix44& bi = b->getInverseMatrix();
    const Box& abox = a->getBox();
    const Box& bbox = b->getBox();

    // B's axes in A's frame: column j of R is B's axis j.
    float R[3][3], AR[3][3];
    for (int j = 0; j < 3; ++j) {
        vector4 axis(j == 0 ? 1.0f : 0.0f, j == 1 ? 1.0f : 0.0f, j == 2 ? 1.0f : 0.0f, 0.0f);
        vector4 inA = direction(ai, direction(bm, axis));
        for (int i = 0; i < 3; ++i) {
            R[i][j] = component(inA, i);
            AR[i][j] = std::fabs(R[i][j]);
        }
    }
    const vector4 ac = abox.getCenter();
    const vector4 bcA = matrix44::transform(ai, matrix44::transform(bm, bbox.getCenter()));
    // T is the offset between the box centres in A's frame; ea and eb are half sizes.
    const float T[3] = {bcA.x - ac.x, bcA.y - ac.y, bcA.z - ac.z};
    const float ea[3] = {abox.getWidth() / 2.0f, abox.getHeight() / 2.0f, abox.getDepth() / 2.0f};
    const float eb[3] = {bbox.getWidth() / 2.0f, bbox.getHeight() / 2.0f, bbox.getDepth() / 2.0f};

    // Axes of A: the boxes are apart if the centre offset exceeds the sum of both half extents
    // along the axis. With half sizes of 1 and B turned by 45 degrees about z, rb on x is about
    // 1.414, so an offset above 2.414 separates them.
    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * AR[i][0] + eb[1] * AR[i][1] + eb[2] * AR[i][2];
        if (std::fabs(T[i]) > ea[i] + rb)
            return false;
    }
    // Axes of B: column j of R projects the offset onto B's axis j, where B's own extent is simply
    // eb[j].
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * AR[0][j] + ea[1] * AR[1][j] + ea[2] * AR[2][j];
        float t = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
        if (std::fabs(t) > ra + eb[j])
            return false;
    }
    // Cross products of A's axis i and B's axis j, which catch boxes that pass each other edge to
    // edge. For parallel edges the product is zero and both sides become 0; the strict comparison
    // keeps that from counting as a separation.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float t = T[i2] * R[i1][j] - T[i1] * R[i2][j];
            float ra = ea[i1] * AR[i2][j] + ea[i2] * AR[i1][j];
            float rb = eb[j1] * AR[i][j2] + eb[j2] * AR[i][j1];
            if (std::fabs(t) > ra + rb)
                return false;
        }
    }

    // Sample points of A: centre, face centres (+z, +y, +x, -z, -y, -x), then
    // the edge midpoints.
    const vector4& M = abox.max;
    const vector4& m = abox.min;
    const float cx = ac.x, cy = ac.y, cz = ac.z;
    const vector4 samples[19] = {
        {cx, cy, cz},  {cx, cy, M.z},  {cx, M.y, cz},  {M.x, cy, cz},  {cx, cy, m.z},
        {cx, m.y, cz}, {m.x, cy, cz},  {cx, M.y, M.z}, {M.x, cy, M.z}, {cx, m.y, M.z},
        {m.x, cy, M.z}, {cx, M.y, m.z}, {M.x, cy, m.z}, {cx, m.y, m.z}, {m.x, cy, m.z},
        {M.x, M.y, cz}, {m.x, M.y, cz}, {M.x, m.y, cz}, {m.x, m.y, cz},
    };
    const vector4 bc = bbox.getCenter();
    vector4 c;
    bool found = false;
    float best = 0.0f;
    // The samples are taken into B's frame, and the first one strictly inside B is used, so A's
    // centre has priority over faces and faces over edges. Boxes can overlap without containing a
    // sample; then the sample nearest to B's centre stands in.
    for (int k = 0; k < 19; ++k) {
        vector4 p = matrix44::transform(bi, matrix44::transform(am, samples[k]));
        if (bbox.isInside(p)) {
            c = p;
            found = true;
            break;
        }
        float dist = (p - bc).length();
        if (k == 0 || dist < best) {
            best = dist;
            c = p;
        }
    }
    (void)found;
    float dist[6];
    faceDistances(c, bbox.max, bbox.min, dist);
    const int face = closestFace(dist);
    moveOntoFace(c, face, bbox.max, bbox.min);
    d.hit = true;
    // The chosen sample may lie outside B, where the distance to the exceeded face is negative, so
    // the depth takes its absolute value.
    d.depth = std::fabs(dist[face]);
    d.point = matrix44::transform(bm, c);
    d.normal = direction(bm, faceNormal(face));
    return true;
}

// Looks for a triangle corner inside the sphere, which ends the search at once, and otherwise for
// the nearest triangle plane onto which the centre projects within the triangle. The corner test
// therefore wins over a plane found earlier, and the outcome can depend on triangle order.
bool testPointPolygon(CollisionDetector& d, IPointCollisionModel* s, IPolygonCollisionModel* poly)
{
    if (!overlaps(s->getBoundingBox(), poly->getBoundingBox()))
        return false;
    const vector4& c = s->getPosition();
    const float r = s->getRadius();
    if (!sphereInBox(c, r, poly->getBoundingBox()))
        return false;
    const std::vector<vector4>& vertices = poly->getVertices();
    const std::vector<vector4>& normals = poly->getNormals();
    const std::vector<int>& indices = poly->getIndices();
    // Seen from a point inside a triangle, the three corners span 360 degrees in total, for
    // instance three times 120 at the centre of an equilateral one; from outside in the same plane
    // the sum is smaller. The two degrees of slack absorb rounding.
    const float limit = 358.0f * degToRad;
    const std::size_t triangles = indices.size() / 3;

    bool recorded = false;
    float bestD = 0.0f;
    vector4 bestQ, bestN;
    // Triangle t needs its own entry in normals, and a triangle with an index out of range is
    // skipped. Leftover indices that do not make up a full triple are ignored.
    for (std::size_t t = 0; t < triangles && t < normals.size(); ++t) {
        const int i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || static_cast<std::size_t>(i0) >= vertices.size()
            || static_cast<std::size_t>(i1) >= vertices.size()
            || static_cast<std::size_t>(i2) >= vertices.size())
            continue;
        const vector4* v[3] = {&vertices[i0], &vertices[i1], &vertices[i2]};
        const vector4& n = normals[t];
        for (int k = 0; k < 3; ++k) {
            float dist = sub(*v[k], c).length();
            if (dist < r) {
                d.hit = true;
                d.depth = dist;
                d.point = *v[k];
                d.normal = vector4(n.x, n.y, n.z, 0.0f);
                return true;
            }
        }
        // Signed distance of the centre from the plane, positive on the side the normal points to;
        // this requires a unit normal. Planes no nearer than the recorded one are skipped before
        // the costlier angle sum.
        const float sd = dot(c, n) - dot(*v[0], n);
        if (recorded && !(std::fabs(sd) < std::fabs(bestD)))
            continue;
        // Projects the centre onto the plane: for a centre at z = 2, the plane z = 0 and the
        // normal (0, 0, 1), sd is 2 and q lands at z = 0.
        const vector4 q(c.x - n.x * sd, c.y - n.y * sd, c.z - n.z * sd, 1.0f);
        float sum = 0.0f;
        for (int k = 0; k < 3; ++k)
            sum += angleBetween(sub(*v[k], q), sub(*v[(k + 1) % 3], q));
        if (sum > limit) {
            recorded = true;
            bestD = sd;
            bestQ = q;
            bestN = vector4(n.x, n.y, n.z, 0.0f);
        }
    }
    // bestD keeps its sign, so a centre behind the chosen face passes at whatever distance, while
    // one in front must be closer than r.
    if (!recorded || !(bestD < r))
        return false;
    d.hit = true;
    // For a plane contact the depth is the full radius, not the penetration.
    d.depth = r;
    d.point = bestQ;
    d.normal = bestN;
    return true;
}

bool testLinePoint(CollisionDetector& d, ILineCollisionModel* l, IPointCollisionModel* s)
{
    if (!overlaps(l->getBoundingBox(), s->getBoundingBox()))
        return false;
    const vector4& a = l->getStart();
    const vector4& b = l->getEnd();
    const vector4& c = s->getPosition();
    const vector4 ab = sub(b, a);
    const float len2 = dot(ab, ab);
    // t is the position of the sphere's centre along the line, limited to the segment. From (0, 0,
    // 0) to (10, 0, 0) with a centre at (12, 1, 0), t is 1.2 and becomes 1, so the end point is
    // closest. A segment of zero length uses its start and avoids the division.
    float t = len2 > 0.0f ? dot(sub(c, a), ab) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const vector4 closest(a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t, 1.0f);
    const vector4 toCentre = sub(c, closest);
    const float dist = toCentre.length();
    const float sum = l->getRadius() + s->getRadius();
    if (!(sum > dist))
        return false;
    d.hit = true;
    d.depth = sum - dist;
    d.point = closest;
    d.normal = toCentre.normalized();
    return true;
}

// Intersects the bare segment with the triangles and stops at the first hit in index order, which
// need not be the one nearest to the start. The line's radius is reported as depth but does not
// widen the triangle test.
bool testLinePolygon(CollisionDetector& d, ILineCollisionModel* l, IPolygonCollisionModel* poly)
{
    if (!overlaps(l->getBoundingBox(), poly->getBoundingBox()))
        return false;
    const vector4& a = l->getStart();
    const vector4& b = l->getEnd();
    const vector4 ab = sub(b, a);
    const std::vector<vector4>& vertices = poly->getVertices();
    const std::vector<vector4>& normals = poly->getNormals();
    const std::vector<int>& indices = poly->getIndices();
    const float limit = 358.0f * degToRad;
    const std::size_t triangles = indices.size() / 3;
    for (std::size_t t = 0; t < triangles && t < normals.size(); ++t) {
        const int i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || static_cast<std::size_t>(i0) >= vertices.size()
            || static_cast<std::size_t>(i1) >= vertices.size()
            || static_cast<std::size_t>(i2) >= vertices.size())
            continue;
        const vector4* v[3] = {&vertices[i0], &vertices[i1], &vertices[i2]};
        const vector4& n = normals[t];
        const float da = dot(a, n) - dot(*v[0], n);
        const float db = dot(b, n) - dot(*v[0], n);
        // Both ends strictly on the same side means no crossing. Equal distances mean a segment
        // parallel to the plane or in it, and would make the divisor below zero.
        if ((da > 0.0f && db > 0.0f) || (da < 0.0f && db < 0.0f) || da == db)
            continue;
        // Fraction of the way from a to the plane: da = 3 and db = -1 give 0.75.
        const float f = da / (da - db);
        const vector4 q(a.x + ab.x * f, a.y + ab.y * f, a.z + ab.z * f, 1.0f);
        // A crossing within 0.1 of a corner counts straight away. This also covers a crossing
        // exactly at a corner, where the angle sum would be NaN.
        bool inside = false;
        for (int k = 0; k < 3 && !inside; ++k)
            inside = sub(*v[k], q).length() < 0.1f;
        if (!inside) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += angleBetween(sub(*v[k], q), sub(*v[(k + 1) % 3], q));
            inside = sum > limit;
        }
        if (inside) {
            d.hit = true;
            d.depth = l->getRadius();
            d.point = q;
            d.normal = vector4(n.x, n.y, n.z, 0.0f);
            return true;
        }
    }
    return false;
}

// Only hit is reset, so depth, point and normal can still hold values of an earlier call and mean
// something only after a test has reported a contact. TYPE_ALWAYS takes precedence over TYPE_NONE
// and sets no contact data.
bool CollisionDetector::detect(ICollisionModel* a, ICollisionModel* b)
{
    hit = false;
    const int ta = a->getType();
    const int tb = b->getType();
    if (ta == ICollisionModel::TYPE_ALWAYS || tb == ICollisionModel::TYPE_ALWAYS) {
        hit = true;
    } else if (ta == ICollisionModel::TYPE_NONE || tb == ICollisionModel::TYPE_NONE) {
        hit = false;
    } else if (ta == ICollisionModel::TYPE_GROUP) {
        // The recursive call resets hit, so the loop has to stop at the first child that touches,
        // or the next child would erase the result. An empty group leaves hit false. Two groups
        // are handled by unpacking a first and then b for each child of a.
        auto* g = static_cast<IGroupCollisionModel*>(a);
        for (int i = 0, n = g->getChildCount(); i < n; ++i)
            if (detect(g->getChild(i), b))
                break;
    } else if (tb == ICollisionModel::TYPE_GROUP
               && (ta == ICollisionModel::TYPE_POINT || ta == ICollisionModel::TYPE_LINE
                   || ta == ICollisionModel::TYPE_BOX || ta == ICollisionModel::TYPE_POLYGON)) {
        auto* g = static_cast<IGroupCollisionModel*>(b);
        for (int i = 0, n = g->getChildCount(); i < n; ++i)
            if (detect(a, g->getChild(i)))
                break;
    } else {
        // The casts below are unchecked, so getType() must name the interface the model really
        // implements.
        switch (ta) {
        case ICollisionModel::TYPE_POINT: {
            auto* p = static_cast<IPointCollisionModel*>(a);
            switch (tb) {
            case ICollisionModel::TYPE_POINT:
                testPointPoint(*this, p, static_cast<IPointCollisionModel*>(b));
                break;
            case ICollisionModel::TYPE_LINE:
                testLinePoint(*this, static_cast<ILineCollisionModel*>(b), p);
                break;
            case ICollisionModel::TYPE_BOX:
                testPointBox(*this, p, static_cast<IBoxCollisionModel*>(b));
                break;
            case ICollisionModel::TYPE_POLYGON:
                testPointPolygon(*this, p, static_cast<IPolygonCollisionModel*>(b));
                break;
            }
            break;
        }
        case ICollisionModel::TYPE_LINE:
            if (tb == ICollisionModel::TYPE_POINT) {
                testLinePoint(*this, static_cast<ILineCollisionModel*>(a), static_cast<IPointCollisionModel*>(b));
            } else if (tb == ICollisionModel::TYPE_LINE) {
                a->getBoundingBox();
                b->getBoundingBox();
            } else if (tb == ICollisionModel::TYPE_POLYGON) {
                testLinePolygon(*this, static_cast<ILineCollisionModel*>(a), static_cast<IPolygonCollisionModel*>(b));
            }
            break;
        case ICollisionModel::TYPE_BOX:
            if (tb == ICollisionModel::TYPE_POINT) {
                if (testPointBox(*this, static_cast<IPointCollisionModel*>(b), static_cast<IBoxCollisionModel*>(a))) {
                    // testPointBox() gives a normal that points from the sphere into the box. Here
                    // the box is the first argument, so the normal is turned round to keep
                    // pointing from a towards b.
                    normal.x = -normal.x;
                    normal.y = -normal.y;
                    normal.z = -normal.z;
                }
            } else if (tb == ICollisionModel::TYPE_BOX) {
                testBoxBox(*this, static_cast<IBoxCollisionModel*>(a), static_cast<IBoxCollisionModel*>(b));
            }
            break;
        case ICollisionModel::TYPE_POLYGON:
            if (tb == ICollisionModel::TYPE_POINT)
                testPointPolygon(*this, static_cast<IPointCollisionModel*>(b), static_cast<IPolygonCollisionModel*>(a));
            else if (tb == ICollisionModel::TYPE_LINE)
                testLinePolygon(*this, static_cast<ILineCollisionModel*>(b), static_cast<IPolygonCollisionModel*>(a));
            else if (tb == ICollisionModel::TYPE_POLYGON)
                throw std::runtime_error("not implemented");
            break;
        default:
            break;
        }
    }
    normal.w = 0.0f;
    return hit;
}

} // namespace vek
