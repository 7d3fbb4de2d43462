/* The cube: rotation from the time (sine and cosine by FSCA), corners through FTRV,
   face lighting by FIPR, then the visible faces filled back to front (a convex solid
   needs no sorting). */
#include "shape.h"

void LoadMatrix(const float columns[16]);
void TransformVectors(const float* in, float* out, int count);
void DotProducts(const float* vectors, const float with[4], float* out, int count);
/* SinCos (shape.h) is in vector.S as well. */

/* Corner i has x, y, z = -1 or +1 from bits 0, 1 and 2. */
static float Corners[8][4] __attribute__((aligned(8)));
static int CornersReady;
/* The faces, corners in the order that runs counter-clockwise on the screen when
   the face looks at the viewer. */
static const uint8_t Faces[6][4] = {
    {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6},
};
static const float Normals[6][4] __attribute__((aligned(8))) = {
    {0, 0, -1, 0}, {0, 0, 1, 0}, {-1, 0, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0},
};
static const uint8_t FaceColors[6][3] = {
    {255, 92, 92}, {92, 208, 120}, {96, 144, 255}, {255, 212, 84}, {200, 112, 255}, {84, 224, 232},
};
/* Towards the light: from the upper left, in front. */
static const float Light[4] __attribute__((aligned(8))) = {-0.48f, 0.64f, -0.60f, 0.0f};

static float Projected[8][4] __attribute__((aligned(8)));
static float TurnedNormals[6][4] __attribute__((aligned(8)));
static float Brightness[6];

static void SetUpCorners(void) {
  for (int i = 0; i < 8; i++) {
    Corners[i][0] = (i & 1) ? 1.0f : -1.0f;
    Corners[i][1] = (i & 2) ? 1.0f : -1.0f;
    Corners[i][2] = (i & 4) ? 1.0f : -1.0f;
    Corners[i][3] = 1.0f;
  }
  CornersReady = 1;
}

static int32_t Fixed(float v) { return (int32_t)(v * 65536.0f); }

DemoRect DrawCube(const Surface* s, const DemoRect* area, int radius, uint32_t ticks) {
  if (!CornersReady) SetUpCorners();

  /* Turns about y, then x, each at its own speed, with a slow nod. */
  float sy, cy, sx, cx, sn, cn;
  SinCos(ticks * 9u, &sy, &cy);
  SinCos(ticks * 4u, &sn, &cn);
  SinCos(0x1800u + (uint32_t)(int32_t)(sn * 2600.0f), &sx, &cx);
  /* R = Rx * Ry, row by row. */
  float r[3][3] = {
      {cy, 0.0f, sy},
      {sx * sy, cx, -sx * cy},
      {-cx * sy, sx, cx * cy},
  };

  /* The rotation alone turns the normals. FTRV wants the matrix column by column. */
  static float m[16] __attribute__((aligned(8)));  /* loaded as pairs */
  for (int col = 0; col < 3; col++)
    for (int row = 0; row < 4; row++) m[col * 4 + row] = row < 3 ? r[row][col] : 0.0f;
  for (int row = 0; row < 4; row++) m[12 + row] = row == 3 ? 1.0f : 0.0f;
  LoadMatrix(m);
  TransformVectors(&Normals[0][0], &TurnedNormals[0][0], 6);
  DotProducts(&TurnedNormals[0][0], Light, Brightness, 6);

  /* Rotation and perspective: x and y scaled by the focal length (screen y points
     down), w = depth + viewing distance. */
  const float distance = 5.0f;
  float focal = (float)radius * (distance - 1.7320508f) / 1.7320508f;
  for (int col = 0; col < 3; col++) {
    m[col * 4 + 0] = focal * r[0][col];
    m[col * 4 + 1] = -focal * r[1][col];
    m[col * 4 + 2] = r[2][col];
    m[col * 4 + 3] = r[2][col];
  }
  m[12] = 0.0f, m[13] = 0.0f, m[14] = 0.0f, m[15] = distance;
  LoadMatrix(m);
  TransformVectors(&Corners[0][0], &Projected[0][0], 8);

  float centreX = (float)area->X + (float)area->W * 0.5f;
  float centreY = (float)area->Y + (float)area->H * 0.5f;
  int32_t px[8], py[8];
  int minX = area->X + area->W, minY = area->Y + area->H, maxX = area->X, maxY = area->Y;
  for (int i = 0; i < 8; i++) {
    float w = 1.0f / Projected[i][3];
    px[i] = Fixed(centreX + Projected[i][0] * w);
    py[i] = Fixed(centreY + Projected[i][1] * w);
    int x = px[i] >> 16, y = py[i] >> 16;
    if (x < minX) minX = x;
    if (x + 1 > maxX) maxX = x + 1;
    if (y < minY) minY = y;
    if (y + 1 > maxY) maxY = y + 1;
  }

  for (int f = 0; f < 6; f++) {
    const uint8_t* v = Faces[f];
    /* Counter-clockwise on the screen (y grows downwards): it looks at the viewer. */
    float ax = (float)(px[v[1]] - px[v[0]]), ay = (float)(py[v[1]] - py[v[0]]);
    float bx = (float)(px[v[2]] - px[v[0]]), by = (float)(py[v[2]] - py[v[0]]);
    if (ax * by - ay * bx >= 0.0f) continue;
    int shade = (int)(Brightness[f] * 176.0f);
    if (shade < 0) shade = 0;
    shade += 80;
    const uint8_t* c = FaceColors[f];
    uint16_t color = RGB565(c[0] * shade >> 8, c[1] * shade >> 8, c[2] * shade >> 8);
    int32_t xs[4], ys[4];
    for (int k = 0; k < 4; k++) xs[k] = px[v[k]], ys[k] = py[v[k]];
    FillConvexPolygon(s, xs, ys, 4, color, area);
    uint16_t edge = RGB565(c[0] / 2 + 128, c[1] / 2 + 128, c[2] / 2 + 128);
    for (int k = 0; k < 4; k++) {
      int n = k == 3 ? 0 : k + 1;
      DrawLine(s, xs[k] >> 16, ys[k] >> 16, xs[n] >> 16, ys[n] >> 16, edge, area);
    }
  }

  if (minX < area->X) minX = area->X;
  if (minY < area->Y) minY = area->Y;
  if (maxX > area->X + area->W - 1) maxX = area->X + area->W - 1;
  if (maxY > area->Y + area->H - 1) maxY = area->Y + area->H - 1;
  DemoRect box = {(int16_t)minX, (int16_t)minY, (int16_t)(maxX - minX + 1),
                  (int16_t)(maxY - minY + 1)};
  return box;
}
