/*
 * Builds the fixed list of scans that a progressive encode writes. Three-component YCbCr gets a
 * hand-ordered list, using successive approximation when asked; every other layout gets the
 * generic list built from the helpers. DC scans group all components into one scan when they fit,
 * while AC scans always name a single component.
 */
#include "codec/scan_script.h"

namespace fnw {

namespace {

ScanInfo oneComponent(int c, int ss, int se, int ah, int al) {
  ScanInfo s;
  s.count = 1;
  s.component[0] = c;
  s.ss = ss;
  s.se = se;
  s.ah = ah;
  s.al = al;
  return s;
}

// DC scans hold every component when they fit in one scan, else one each.
void addDcScans(std::vector<ScanInfo>& list, int n, int ah, int al) {
  // A scan holds at most kMaxScanComponents components; past that limit each component gets its
  // own DC scan.
  if (n <= kMaxScanComponents) {
    ScanInfo s = oneComponent(0, 0, 0, ah, al);
    s.count = n;
    for (int c = 0; c < n; ++c) s.component[c] = c;
    list.push_back(s);
  } else {
    for (int c = 0; c < n; ++c) list.push_back(oneComponent(c, 0, 0, ah, al));
  }
}

void addAcScans(std::vector<ScanInfo>& list, int n, int ss, int se, int ah, int al) {
  for (int c = 0; c < n; ++c) list.push_back(oneComponent(c, ss, se, ah, al));
}

}  // namespace

std::vector<ScanInfo> progressiveScanList(ColourType colourSpace, int n, bool successive) {
  std::vector<ScanInfo> list;
  constexpr int Y = 0, Cb = 1, Cr = 2;
  if (colourSpace == ColourType::YCbCr && n == 3) {
    if (successive) {
      // The first DC scan holds back the lowest bit (al = 1); the DC refinement further down (ah =
      // 1, al = 0) sends it.
      addDcScans(list, 3, 0, 1);
      list.push_back(oneComponent(Y, 1, 5, 0, 2));
      list.push_back(oneComponent(Cr, 1, 63, 0, 1));
      list.push_back(oneComponent(Cb, 1, 63, 0, 1));
      list.push_back(oneComponent(Y, 6, 63, 0, 2));
      // Refines Y's AC coefficients from al 2 to 1, after both Y bands have gone out at al = 2.
      list.push_back(oneComponent(Y, 1, 63, 2, 1));
      addDcScans(list, 3, 1, 0);
      list.push_back(oneComponent(Cr, 1, 63, 1, 0));
      list.push_back(oneComponent(Cb, 1, 63, 1, 0));
      list.push_back(oneComponent(Y, 1, 63, 1, 0));
    } else {
      addDcScans(list, 3, 0, 0);
      list.push_back(oneComponent(Y, 1, 2, 0, 0));
      list.push_back(oneComponent(Y, 3, 5, 0, 0));
      list.push_back(oneComponent(Cb, 1, 63, 0, 0));
      list.push_back(oneComponent(Cr, 1, 63, 0, 0));
      list.push_back(oneComponent(Y, 6, 9, 0, 0));
      list.push_back(oneComponent(Y, 10, 63, 0, 0));
    }
    return list;
  }
  // Generic list: n = 3 gives 1 + 3 + 3 + 3 + 1 + 3 = 14 scans, which is 4n + 2.
  addDcScans(list, n, 0, 1);
  addAcScans(list, n, 1, 5, 0, 2);
  addAcScans(list, n, 6, 63, 0, 2);
  addAcScans(list, n, 1, 63, 2, 1);
  addDcScans(list, n, 1, 0);
  addAcScans(list, n, 1, 63, 1, 0);
  return list;
}

}  // namespace fnw
