/*
 * Holds the editing operations on the navigation graph: creating, connecting, subdividing,
 * welding, removing an edge, extruding, filling and breaking. Each runs inside guarded, which
 * snapshots the graph and the primary vertex, rebuilds adjacency before and after, and restores
 * the snapshot when the change reports failure or makes a sound graph unsound. The operations read
 * the selection flags, and some use the editor's mark functions and deletion cascade on the same
 * graph. New elements are appended through the add_ai_mesh_* calls and small helpers that reuse an
 * edge already there.
 */
#include "editor/navmesh/ai_mesh_operations.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "editor/navmesh/ai_mesh_editor.h"

namespace hm {

namespace {

std::int32_t count_of(std::size_t n) { return static_cast<std::int32_t>(n); }

std::int32_t corners(const ai_mesh_face& f) { return std::clamp(f.vertex_count, 0, 4); }

const vec3& position_of(const ai_mesh& m, std::int32_t v) { return m.vertices[static_cast<std::size_t>(v)].position; }

// Runs the change on the editor's graph; a change that reports failure, or
// turns a sound graph into an unsound one, is undone.
bool guarded(ai_mesh_editor& ed, const std::function<bool(ai_mesh&)>& change) {
  ai_mesh* mesh = ed.mesh();
  if (!mesh) return false;
  // Adjacency is rebuilt before the snapshot, so the change sees current face normals, which
  // extrude and break read, and the check below judges up-to-date links.
  rebuild_ai_mesh_adjacency(*mesh);
  // A full copy of the graph. On failure it is restored whole, together with the primary vertex.
  const ai_mesh before = *mesh;
  const std::int32_t primary = ed.primary_vertex;
  // A graph that was already unsound is not held to soundness afterwards; then only a change that
  // reports failure is undone.
  const bool was_sound = ai_mesh_fault(*mesh).empty();
  bool ok = change(*mesh);
  if (ok) {
    rebuild_ai_mesh_adjacency(*mesh);
    if (was_sound && !ai_mesh_fault(*mesh).empty()) ok = false;
  }
  if (!ok) {
    *mesh = before;
    ed.primary_vertex = primary;
  }
  return ok;
}

std::int32_t new_vertex(ai_mesh& m, const vec3& p) {
  // The id returned is the last slot after the add, taken as the new vertex.
  add_ai_mesh_vertex(m, p);
  return count_of(m.vertices.size()) - 1;
}

// The edge joining a and b, made when there is none.
std::int32_t edge_between(ai_mesh& m, std::int32_t a, std::int32_t b) {
  // An edge already present is reused in either orientation, so a side shared with a neighbour is
  // not doubled.
  const std::int32_t found = find_ai_mesh_edge(m, a, b);
  return found >= 0 ? found : add_ai_mesh_edge(m, a, b);
}

// The ring has three or four vertex ids, and side k joins ring[k] to the next one, wrapping round.
// Unused slots hold ai_mesh_no_corner.
std::int32_t new_face(ai_mesh& m, const std::vector<std::int32_t>& ring) {
  std::int32_t vs[4] = {ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner};
  std::int32_t es[4] = {ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner};
  const std::size_t n = ring.size();
  for (std::size_t k = 0; k < n; ++k) {
    vs[k] = ring[k];
    es[k] = edge_between(m, ring[k], ring[(k + 1) % n]);
  }
  return add_ai_mesh_face(m, count_of(n), vs, es);
}

// How many faces use each edge.
std::vector<std::int32_t> face_counts(const ai_mesh& m) {
  // Counted from the faces themselves rather than from the face links, so it stays right partway
  // through a change.
  std::vector<std::int32_t> counts(m.edges.size(), 0);
  for (const ai_mesh_face& f : m.faces)
    for (std::int32_t k = 0; k < corners(f); ++k) ++counts[static_cast<std::size_t>(f.edges[k])];
  return counts;
}

// The side of the face holding the edge, -1 for none.
std::int32_t side_of(const ai_mesh_face& f, std::int32_t edge) {
  for (std::int32_t k = 0; k < corners(f); ++k)
    if (f.edges[k] == edge) return k;
  return -1;
}

bool face_holds(const ai_mesh_face& f, std::int32_t v) {
  for (std::int32_t k = 0; k < corners(f); ++k)
    if (f.vertices[k] == v) return true;
  return false;
}

// The edge of the face joining a and b, -1 for none.
std::int32_t face_edge_between(const ai_mesh& m, const ai_mesh_face& f, std::int32_t a, std::int32_t b) {
  for (std::int32_t k = 0; k < corners(f); ++k) {
    const ai_mesh_edge& e = m.edges[static_cast<std::size_t>(f.edges[k])];
    if ((e.vertex_a == a && e.vertex_b == b) || (e.vertex_a == b && e.vertex_b == a)) return f.edges[k];
  }
  return -1;
}

// Ids in ascending order, so sel[0] is the lower one.
std::vector<std::int32_t> selected_vertices(const ai_mesh& m) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < m.vertices.size(); ++i)
    if (m.vertices[i].selected) out.push_back(count_of(i));
  return out;
}

std::vector<std::int32_t> selected_edges(const ai_mesh& m) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < m.edges.size(); ++i)
    if (m.edges[i].selected) out.push_back(count_of(i));
  return out;
}

// The unit mean normal of the faces holding any of the vertices, (0, 1, 0)
// when they give none.
vec3 mean_normal_around(const ai_mesh& m, const std::vector<std::int32_t>& vs) {
  vec3 sum;
  for (const ai_mesh_face& f : m.faces) {
    const bool touches = std::any_of(vs.begin(), vs.end(), [&](std::int32_t v) { return face_holds(f, v); });
    if (touches) sum += f.normal;
  }
  sum.normalize();
  return sum;
}

// A face through the vertices in the order given. Refused when one face
// holds them all, or when a vertex is an end of an edge that already has
// two faces.
bool fill_face(ai_mesh& m, const std::vector<std::int32_t>& ring) {
  // The first test refuses a ring held entirely by one face, such as three corners of an existing
  // quad.
  for (const ai_mesh_face& f : m.faces) {
    if (std::all_of(ring.begin(), ring.end(), [&](std::int32_t v) { return face_holds(f, v); })) return false;
  }
  // Any ring vertex at an end of an edge already used by two faces refuses the fill, so a new face
  // may only touch border or free edges.
  const std::vector<std::int32_t> counts = face_counts(m);
  for (std::size_t i = 0; i < m.edges.size(); ++i) {
    if (counts[i] < 2) continue;
    const ai_mesh_edge& e = m.edges[i];
    for (std::int32_t v : ring)
      if (e.vertex_a == v || e.vertex_b == v) return false;
  }
  new_face(m, ring);
  return true;
}

// The vertices in turn around the normal, starting from the first.
std::vector<std::int32_t> order_around(const ai_mesh& m, std::vector<std::int32_t> vs, const vec3& normal) {
  // The centre is the mean of the vertices. u points from the centre to the first vertex,
  // flattened into the plane of the normal, and w = normal × u completes the frame.
  vec3 centre;
  for (std::int32_t v : vs) centre += position_of(m, v);
  centre = centre * (1.0f / static_cast<float>(vs.size()));
  const vec3 u = get_normalized(position_of(m, vs[0]) - centre - normal * dot_product(position_of(m, vs[0]) - centre, normal));
  const vec3 w = cross_product(normal, u);
  const auto angle = [&](std::int32_t v) {
    const vec3 d = position_of(m, v) - centre;
    const float a = std::atan2(dot_product(d, w), dot_product(d, u));
    // Angles run from u round the normal and lie in [0, 2π). For a square seen from above with an
    // upward normal, the other corners come at π/2, π and 3π/2.
    return a < 0.0f ? a + 6.2831853f : a;
  };
  const std::int32_t first = vs[0];
  // The sort starts after the first vertex, which stays first at angle 0.
  std::stable_sort(vs.begin() + 1, vs.end(), [&](std::int32_t a, std::int32_t b) { return angle(a) < angle(b); });
  vs[0] = first;
  return vs;
}

}  // namespace

// Adds a 6 by 6 square at p's height, centred on p. Its corners run (-3, -3), (3, -3), (3, 3),
// (-3, 3) about p, anticlockwise seen from +z.
void ai_mesh_create_new_face(ai_mesh_editor& ed, const vec3& p) {
  guarded(ed, [&](ai_mesh& m) {
    const std::int32_t a = new_vertex(m, vec3(p.x - 3.0f, p.y - 3.0f, p.z));
    const std::int32_t b = new_vertex(m, vec3(p.x + 3.0f, p.y - 3.0f, p.z));
    const std::int32_t c = new_vertex(m, vec3(p.x + 3.0f, p.y + 3.0f, p.z));
    const std::int32_t d = new_vertex(m, vec3(p.x - 3.0f, p.y + 3.0f, p.z));
    new_face(m, {a, b, c, d});
    return true;
  });
}

bool ai_mesh_connect(ai_mesh_editor& ed) {
  // Needs exactly two selected vertices and splits the first quad holding both as opposite corners
  // along that diagonal. For quad (4, 7, 9, 2) with 9 and 4 selected: k = 0 and the diagonal is
  // 4–9. The face becomes (4, 7, 9) with sides s0, s1 and the diagonal, and the new face is (9, 2,
  // 4) with sides s2, s3 and the diagonal.
  return guarded(ed, [&](ai_mesh& m) {
    const std::vector<std::int32_t> sel = selected_vertices(m);
    if (sel.size() != 2) return false;
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
      ai_mesh_face& f = m.faces[i];
      if (f.vertex_count != 4 || !face_holds(f, sel[0]) || !face_holds(f, sel[1])) continue;
      // Two corners already joined by a side are adjacent, not opposite, so that face is passed
      // over.
      if (face_edge_between(m, f, sel[0], sel[1]) >= 0) continue;
      std::int32_t k = 0;
      while (f.vertices[k] != sel[0] && f.vertices[k] != sel[1]) ++k;
      const std::int32_t c[4] = {f.vertices[k], f.vertices[(k + 1) % 4], f.vertices[(k + 2) % 4], f.vertices[(k + 3) % 4]};
      const std::int32_t s[4] = {f.edges[k], f.edges[(k + 1) % 4], f.edges[(k + 2) % 4], f.edges[(k + 3) % 4]};
      const std::int32_t diagonal = add_ai_mesh_edge(m, c[0], c[2]);
      // The copy is taken before the face is rewritten, so the new triangle keeps the quad's other
      // fields, such as its selection.
      ai_mesh_face other = m.faces[i];
      ai_mesh_face& first = m.faces[i];
      first.vertex_count = 3;
      first.vertices[0] = c[0], first.vertices[1] = c[1], first.vertices[2] = c[2], first.vertices[3] = ai_mesh_no_corner;
      first.edges[0] = s[0], first.edges[1] = s[1], first.edges[2] = diagonal, first.edges[3] = ai_mesh_no_corner;
      other.vertex_count = 3;
      other.vertices[0] = c[2], other.vertices[1] = c[3], other.vertices[2] = c[0], other.vertices[3] = ai_mesh_no_corner;
      other.edges[0] = s[2], other.edges[1] = s[3], other.edges[2] = diagonal, other.edges[3] = ai_mesh_no_corner;
      m.faces.push_back(other);
      return true;
    }
    return false;
  });
}

bool ai_mesh_subdivide(ai_mesh_editor& ed) {
  // Needs exactly one selected edge. Its midpoint becomes a new vertex, and every face using the
  // edge is replaced by a fan of triangles from that midpoint. Triangle (a, b, c) with side 0 =
  // a–b becomes (mid, b, c) and (mid, c, a); a quad becomes three triangles.
  return guarded(ed, [&](ai_mesh& m) {
    const std::vector<std::int32_t> sel = selected_edges(m);
    if (sel.size() != 1) return false;
    const std::int32_t e = sel[0];
    const std::int32_t a = m.edges[static_cast<std::size_t>(e)].vertex_a;
    const std::int32_t b = m.edges[static_cast<std::size_t>(e)].vertex_b;
    const vec3 pa = position_of(m, a);
    const vec3 pb = position_of(m, b);
    const std::int32_t mid = new_vertex(m, vec3((pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f));
    // The edge keeps the half at a; the half at b is new.
    m.edges[static_cast<std::size_t>(e)].vertex_b = mid;
    const std::int32_t half_b = add_ai_mesh_edge(m, mid, b);
    // The face count is taken before the loop, so the triangles appended inside it are not visited
    // again.
    const std::size_t face_total = m.faces.size();
    for (std::size_t i = 0; i < face_total; ++i) {
      // The face is copied by value, because push_back below may move the vector's storage.
      const ai_mesh_face f = m.faces[i];
      const std::int32_t k = side_of(f, e);
      if (k < 0) continue;
      const std::int32_t n = f.vertex_count;
      // The ring from the corner after the split side round to the one
      // before it, with the new vertex closing it.
      std::vector<std::int32_t> ring;
      std::vector<std::int32_t> sides;
      for (std::int32_t j = 1; j <= n; ++j) ring.push_back(f.vertices[(k + j) % n]);
      for (std::int32_t j = 1; j < n; ++j) sides.push_back(f.edges[(k + j) % n]);
      const auto spoke = [&](std::int32_t v) {
        if (v == a) return e;
        if (v == b) return half_b;
        // A spoke to a or b reuses one of the two halves of the split edge; any other corner gets
        // a new edge to mid, made once and found again by the next triangle.
        return edge_between(m, mid, v);
      };
      for (std::size_t t = 0; t + 1 < ring.size(); ++t) {
        ai_mesh_face tri = f;
        tri.vertex_count = 3;
        tri.vertices[0] = mid, tri.vertices[1] = ring[t], tri.vertices[2] = ring[t + 1], tri.vertices[3] = ai_mesh_no_corner;
        tri.edges[0] = spoke(ring[t]), tri.edges[1] = sides[t], tri.edges[2] = spoke(ring[t + 1]);
        tri.edges[3] = ai_mesh_no_corner;
        // The first triangle takes the face's own slot and the rest are appended.
        if (t == 0) m.faces[i] = tri;
        else m.faces.push_back(tri);
      }
    }
    return true;
  });
}

bool ai_mesh_weld(ai_mesh_editor& ed) {
  const std::int32_t mode = ed.element_mode;
  // In edge mode the ends of the one selected edge are welded; in any other mode exactly two
  // selected vertices are. The pair must be joined by an edge, or both must be on the border, and
  // a moves to the midpoint.
  return guarded(ed, [&](ai_mesh& m) {
    std::int32_t a = -1;
    std::int32_t b = -1;
    if (mode == ai_element_edges) {
      const std::vector<std::int32_t> sel = selected_edges(m);
      if (sel.size() != 1) return false;
      a = m.edges[static_cast<std::size_t>(sel[0])].vertex_a;
      b = m.edges[static_cast<std::size_t>(sel[0])].vertex_b;
    } else {
      const std::vector<std::int32_t> sel = selected_vertices(m);
      if (sel.size() != 2) return false;
      a = sel[0];
      b = sel[1];
    }
    const std::vector<std::int32_t> counts = face_counts(m);
    const auto on_border = [&](std::int32_t v) {
      for (std::size_t i = 0; i < m.edges.size(); ++i) {
        const ai_mesh_edge& e = m.edges[i];
        // A vertex is on the border when one of its edges is used by exactly one face.
        if ((e.vertex_a == v || e.vertex_b == v) && counts[i] == 1) return true;
      }
      return false;
    };
    if (find_ai_mesh_edge(m, a, b) < 0 && !(on_border(a) && on_border(b))) return false;
    const vec3 pa = position_of(m, a);
    const vec3 pb = position_of(m, b);
    m.vertices[static_cast<std::size_t>(a)].position =
        vec3((pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f);
    // b's references go to a. The edge that joined them collapses; a face
    // loses the corner on it, and a face left without three distinct
    // corners goes.
    for (ai_mesh_edge& e : m.edges) {
      if (e.vertex_a == b) e.vertex_a = a;
      if (e.vertex_b == b) e.vertex_b = a;
    }
    std::vector<std::int32_t> doomed;
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
      ai_mesh_face& f = m.faces[i];
      std::int32_t vs[4];
      std::int32_t es[4];
      std::int32_t n = 0;
      const std::int32_t count = corners(f);
      // A corner whose next corner is the same vertex after the renaming is dropped, along with
      // its side. Welding a and b in quad (a, b, c, d) drops corner 0 and leaves (a, c, d) with
      // sides 1, 2 and 3.
      for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t here = f.vertices[k] == b ? a : f.vertices[k];
        const std::int32_t next_raw = f.vertices[(k + 1) % count];
        const std::int32_t next = next_raw == b ? a : next_raw;
        if (here == next) continue;
        vs[n] = here;
        es[n] = f.edges[k];
        ++n;
      }
      bool distinct = n >= 3;
      for (std::int32_t j = 0; j < n && distinct; ++j)
        for (std::int32_t k = 0; k < j; ++k) distinct = distinct && vs[j] != vs[k];
      // Faces left with fewer than three distinct corners are collected here and removed after the
      // scan.
      if (!distinct) {
        doomed.push_back(count_of(i));
        continue;
      }
      f.vertex_count = n;
      for (std::int32_t k = 0; k < 4; ++k) {
        f.vertices[k] = k < n ? vs[k] : ai_mesh_no_corner;
        f.edges[k] = k < n ? es[k] : ai_mesh_no_corner;
      }
    }
    // Two edges now joining the same pair become the first of them.
    for (std::size_t i = 0; i < m.edges.size(); ++i) {
      for (std::size_t j = i + 1; j < m.edges.size(); ++j) {
        const ai_mesh_edge& x = m.edges[i];
        const ai_mesh_edge& y = m.edges[j];
        // A collapsed edge, whose ends are now the same vertex, is not merged here.
        if (x.vertex_a == x.vertex_b) continue;
        const bool same = (x.vertex_a == y.vertex_a && x.vertex_b == y.vertex_b) ||
                          (x.vertex_a == y.vertex_b && x.vertex_b == y.vertex_a);
        if (!same) continue;
        // Face sides that pointed at the later duplicate, j, are moved to the earlier one, i.
        for (ai_mesh_face& f : m.faces)
          for (std::int32_t k = 0; k < corners(f); ++k)
            if (f.edges[k] == count_of(j)) f.edges[k] = count_of(i);
      }
    }
    // The collapsed and doubled edges are used by no face now; b by no edge.
    for (std::size_t i = 0; i < m.edges.size(); ++i) {
      ai_mesh_edge& e = m.edges[i];
      if (e.vertex_a == e.vertex_b) {
        // A collapsed edge still used as a face's side fails the weld, so guarded restores the
        // graph.
        for (const ai_mesh_face& f : m.faces)
          if (side_of(f, count_of(i)) >= 0) return false;
      }
    }
    ed.primary_vertex = -1;
    // Removing from the highest index down means the face that moves into a freed slot is never
    // one still waiting to be removed.
    std::sort(doomed.rbegin(), doomed.rend());
    for (std::int32_t f : doomed) {
      m.faces[static_cast<std::size_t>(f)] = m.faces.back();
      m.faces.pop_back();
    }
    // Pruning removes the edges no face uses any more, then the vertices left without an edge.
    ed.prune_orphan_edges();
    ed.prune_orphan_vertices();
    // b, if it survived the pruning (it is used by no edge, so it did not).
    return true;
  });
}

bool ai_mesh_remove_edge(ai_mesh_editor& ed, std::int32_t edge) {
  // An edge id of 0 or more is used directly; a negative id means the one selected edge. It must
  // be shared by exactly two triangles, which become one quad.
  return guarded(ed, [&](ai_mesh& m) {
    std::int32_t e = edge;
    if (e < 0) {
      const std::vector<std::int32_t> sel = selected_edges(m);
      if (sel.size() != 1) return false;
      e = sel[0];
    }
    if (e >= count_of(m.edges.size())) return false;
    std::vector<std::int32_t> users;
    for (std::size_t i = 0; i < m.faces.size(); ++i)
      if (side_of(m.faces[i], e) >= 0) users.push_back(count_of(i));
    if (users.size() != 2) return false;
    const ai_mesh_face f1 = m.faces[static_cast<std::size_t>(users[0])];
    const ai_mesh_face f2 = m.faces[static_cast<std::size_t>(users[1])];
    if (f1.vertex_count != 3 || f2.vertex_count != 3) return false;
    // f1 turned so that the removed edge is its last side: u0, u1, u2 with
    // u2-u0 the edge; w is f2's corner off the edge.
    const std::int32_t k = side_of(f1, e);
    const std::int32_t u0 = f1.vertices[(k + 1) % 3];
    const std::int32_t u1 = f1.vertices[(k + 2) % 3];
    const std::int32_t u2 = f1.vertices[k];
    std::int32_t w = -1;
    for (std::int32_t j = 0; j < 3; ++j)
      if (f2.vertices[j] != u0 && f2.vertices[j] != u2) w = f2.vertices[j];
    if (w < 0) return false;
    // The quad takes f1's slot. f2 still cites the removed edge, so the cascade in delete_edge_raw
    // deletes it.
    ai_mesh_face& quad = m.faces[static_cast<std::size_t>(users[0])];
    quad.vertex_count = 4;
    quad.vertices[0] = u0, quad.vertices[1] = u1, quad.vertices[2] = u2, quad.vertices[3] = w;
    quad.edges[0] = f1.edges[(k + 1) % 3];
    quad.edges[1] = f1.edges[(k + 2) % 3];
    quad.edges[2] = face_edge_between(m, f2, u2, w);
    quad.edges[3] = face_edge_between(m, f2, w, u0);
    // Fails when f2 has no sides joining u2–w and w–u0.
    if (quad.edges[2] < 0 || quad.edges[3] < 0) return false;
    ed.delete_edge_raw(e);
    return true;
  });
}

// Only edges that the mode's selection covers and that exactly one face uses are extruded. The
// edge selection is cleared first.
bool ai_mesh_extrude(ai_mesh_editor& ed) {
  const std::int32_t mode = ed.element_mode;
  return guarded(ed, [&](ai_mesh& m) {
    ed.mark_selection_edges(mode);
    // The marks, counts, owner and outward lists are all sized to the edges there before the
    // extrusion, so the new edges are never taken as border edges themselves.
    const std::vector<std::int32_t> marks = ed.edge_marks;
    for (ai_mesh_edge& e : m.edges) e.selected = 0;
    const std::vector<std::int32_t> counts = face_counts(m);
    const std::size_t edge_total = m.edges.size();
    // The face of each border edge and the edge's outward direction in it.
    std::vector<std::int32_t> owner(edge_total, -1);
    std::vector<vec3> outward(edge_total);
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
      const ai_mesh_face& f = m.faces[i];
      for (std::int32_t k = 0; k < corners(f); ++k) {
        const std::size_t e = static_cast<std::size_t>(f.edges[k]);
        if (!marks[e] || counts[e] != 1) continue;
        owner[e] = count_of(i);
        const vec3 along = position_of(m, f.vertices[(k + 1) % f.vertex_count]) - position_of(m, f.vertices[k]);
        // along × normal is a unit vector at right angles to the edge and in the face's plane, so
        // each new vertex lies about one unit from its end.
        vec3 out = cross_product(along, f.normal);
        out.normalize();
        outward[e] = out;
      }
    }
    // The vertex each end grew into, and the edge to it.
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> grown;
    const auto grow = [&](std::int32_t end) {
      const auto it = grown.find(end);
      if (it != grown.end()) return it->second.first;
      vec3 sum;
      std::int32_t n = 0;
      for (std::size_t j = 0; j < edge_total; ++j) {
        if (owner[j] < 0) continue;
        const ai_mesh_edge& e = m.edges[j];
        if (e.vertex_a != end && e.vertex_b != end) continue;
        sum += position_of(m, end) + outward[j];
        ++n;
      }
      // The new vertex sits at the end plus the mean outward direction of the extruded edges that
      // meet there. Outward directions (1, 0, 0) and (0, 1, 0) put it at +(0.5, 0.5, 0). n is at
      // least 1, because the edge being extruded owns this end.
      const std::int32_t v = new_vertex(m, sum * (1.0f / static_cast<float>(n)));
      const std::int32_t spoke = add_ai_mesh_edge(m, end, v);
      // Remembered per end, so neighbouring extruded edges share the new vertex and spoke and the
      // strip stays joined.
      grown[end] = {v, spoke};
      return v;
    };
    for (std::size_t i = 0; i < edge_total; ++i) {
      if (owner[i] < 0) continue;
      const ai_mesh_face& f = m.faces[static_cast<std::size_t>(owner[i])];
      const std::int32_t k = side_of(f, count_of(i));
      const std::int32_t c0 = f.vertices[k];
      const std::int32_t c1 = f.vertices[(k + 1) % f.vertex_count];
      const std::int32_t n0 = grow(c0);
      const std::int32_t n1 = grow(c1);
      // The new quad runs the shared edge the other way round, so it faces
      // the same way as the face it grows from.
      new_face(m, {c1, c0, n0, n1});
    }
    return true;
  });
}

bool ai_mesh_fill(ai_mesh_editor& ed) {
  const std::int32_t mode = ed.element_mode;
  // Fills the vertices the mode's selection covers, which must number 3 or 4. With four, any face
  // holding more than two of them refuses the fill. The ring is ordered round the mean normal of
  // the faces around it.
  return guarded(ed, [&](ai_mesh& m) {
    ed.mark_selection_vertices(mode);
    std::vector<std::int32_t> vs;
    for (std::size_t i = 0; i < ed.vertex_marks.size(); ++i)
      if (ed.vertex_marks[i]) vs.push_back(count_of(i));
    if (vs.size() != 3 && vs.size() != 4) return false;
    if (vs.size() == 4) {
      for (const ai_mesh_face& f : m.faces) {
        const auto held = std::count_if(vs.begin(), vs.end(), [&](std::int32_t v) { return face_holds(f, v); });
        if (held > 2) return false;
      }
    }
    const vec3 normal = mean_normal_around(m, vs);
    return fill_face(m, order_around(m, vs, normal));
  });
}

void ai_mesh_break_selected(ai_mesh_editor& ed) {
  // Detaches the selected faces and moves them one unit along the mean of their normals. With no
  // face selected the graph stays as it is and the call counts as a success.
  guarded(ed, [&](ai_mesh& m) {
    std::vector<std::int32_t> marks(m.edges.size(), 0);
    vec3 normal_sum;
    std::int32_t selected = 0;
    for (const ai_mesh_face& f : m.faces) {
      if (!f.selected) continue;
      normal_sum += f.normal;
      ++selected;
      // marks[i] counts the selected faces using edge i. A count of 1 where two faces use the edge
      // marks a side shared with a face that stays behind.
      for (std::int32_t k = 0; k < corners(f); ++k) ++marks[static_cast<std::size_t>(f.edges[k])];
    }
    if (selected == 0) return true;
    const std::vector<std::int32_t> counts = face_counts(m);
    std::map<std::int32_t, std::int32_t> duplicate;
    const auto copy_of = [&](std::int32_t v) {
      const auto it = duplicate.find(v);
      if (it != duplicate.end()) return it->second;
      const std::int32_t d = new_vertex(m, position_of(m, v));
      duplicate[v] = d;
      return d;
    };
    // A side shared with a face left behind is doubled; the selection takes
    // the copy, with copies of its ends. A side of the graph's own border
    // belongs to the selection alone and is only moved across.
    const std::size_t edge_total = m.edges.size();
    for (std::size_t i = 0; i < edge_total; ++i) {
      if (marks[i] != 1 || counts[i] != 2) continue;
      const std::int32_t a = m.edges[i].vertex_a;
      const std::int32_t b = m.edges[i].vertex_b;
      const std::int32_t da = copy_of(a);
      const std::int32_t db = copy_of(b);
      const std::int32_t copy = add_ai_mesh_edge(m, da, db);
      for (ai_mesh_face& f : m.faces) {
        if (!f.selected) continue;
        for (std::int32_t k = 0; k < corners(f); ++k)
          if (f.edges[k] == count_of(i)) f.edges[k] = copy;
      }
    }
    // Every corner of a selected face that has a copy switches to the copy, including corners that
    // lie only on the selection's inner edges.
    for (ai_mesh_face& f : m.faces) {
      if (!f.selected) continue;
      for (std::int32_t k = 0; k < corners(f); ++k) {
        const auto it = duplicate.find(f.vertices[k]);
        if (it != duplicate.end()) f.vertices[k] = it->second;
      }
    }
    for (std::size_t i = 0; i < edge_total; ++i) {
      // Edges used only by selected faces, whether inner edges or border sides, get their ends
      // moved to the copies so they travel with the selection.
      if (marks[i] == 0 || (marks[i] == 1 && counts[i] == 2)) continue;
      ai_mesh_edge& e = m.edges[i];
      if (const auto it = duplicate.find(e.vertex_a); it != duplicate.end()) e.vertex_a = it->second;
      if (const auto it = duplicate.find(e.vertex_b); it != duplicate.end()) e.vertex_b = it->second;
    }
    rebuild_ai_mesh_adjacency(m);
    normal_sum.normalize();
    // The normal sum was taken before the split, so two selected faces with normal (0, 0, 1) are
    // lifted one unit in z.
    ed.move_selection(ai_element_faces, normal_sum);
    // The original edges and vertices no longer used by anything are removed here.
    ed.prune_orphan_edges();
    ed.prune_orphan_vertices();
    return true;
  });
}

}  // namespace hm
