// The editors' binary container: bind, then read every node's type, name and value.

#include "studio/StudioLoader.h"

#include <cstdint>
#include <cstring>

using lark::extension::StudioLoader;
using lark::extension::stExpStudioNode;

// The volatile global takes the sum, so the getter calls in the loop cannot be optimised away.
volatile size_t studioContainerSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StudioLoader loader;
    if (!loader.ReadStudioBinBuff(data, size))
        return 0;
    // Depth first without recursion, as deep as the loader allows.
    struct Frame {
        const stExpStudioNode* children;
        int count;
        int next;
    } stack[StudioLoader::kMaxDepth + 1];
    int depth = 0;
    size_t sum = 0;
    const stExpStudioNode* root = loader.GetRootNode();
    // The root frame is a one-element child list holding just the root node.
    stack[depth++] = { root, 1, 0 };
    while (depth > 0) {
        Frame& frame = stack[depth - 1];
        // A frame is popped once all its children have been visited.
        if (frame.next == frame.count) {
            --depth;
            continue;
        }
        const stExpStudioNode* node = &frame.children[frame.next++];
        sum += static_cast<size_t>(node->GetType(&loader)) + strlen(node->GetName(&loader)) +
               strlen(node->GetValue(&loader)) + static_cast<size_t>(node->GetChildNum());
        // Only nodes with children push a frame. The stack has kMaxDepth + 1 slots, so a push at a
        // greater depth would overrun it; it traps instead.
        if (node->GetChildCount() > 0) {
            if (depth > StudioLoader::kMaxDepth)
                __builtin_trap();
            stack[depth++] = { node->GetChildArray(&loader), node->GetChildCount(), 0 };
        }
    }
    studioContainerSink = sum;
    return 0;
}
