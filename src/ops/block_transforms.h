// Rotation and mirroring on the coefficient blocks: the destination geometry
// (transposed sizes, sampling factors and tables; partial MCUs at moved edges
// trimmed) and the seven block operations, each component on its own grid.
#pragma once

#include "codec/frame_writer.h"
#include "codec/save_request.h"
#include "codec/transform_request.h"

namespace fnw {

// Rotate90, Rotate270, Transpose and Transverse exchange the axes.
bool transposesAxes(EditOp op);
// The seven geometric operations.
bool isBlockTransform(EditOp op);
// Rotate90..Transverse that work into freshly allocated arrays.
bool needsWorkspace(EditOp op);

// Allocates one zero-filled array per destination component with the
// transposed padded geometry of its source component. False when memory runs
// out (the pass then fails with code 32).
bool allocateTransposedWorkspace(const TransformSource& source, TransformRequest& request);

// Exchanges the axes of the destination frame and its quantisation tables
// when the op transposes, then trims the right and bottom partial MCUs the op
// moves.
void adjustGeometry(EncodeJob& destination, EditOp op);

// Moves the blocks of every destination component from the source arrays
// (in place for the mirrors and the half turn, into the workspace for the
// others). Error 12 when an array is missing.
bool applyBlockTransform(EncodeJob& destination, TransformSource& source,
                         TransformRequest& request, int& errorCode);

}  // namespace fnw
