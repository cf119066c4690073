// libwebsockets, opened by the first web socket a game makes.

#include "platform/LazyLibrary.h"

#include <libwebsockets.h>

// Defines libwebsockets as one lazy library, with forwarders for context setup, servicing and
// teardown, client connections, writing and frame queries. Each forwarder resolves its function on
// its first call and passes its arguments through; a missing library or symbol ends the process
// with status 127. Putting the address of lws_extension_callback_pm_deflate in an extension table
// does not open the library; only a call does. When the library later calls that address, the
// forwarder resolves the library's own function and hands the call on to it.
LARK_LAZY_LIBRARY(webSocketsLibrary, LARK_SONAME_WEBSOCKETS)

LARK_LAZY_FUNCTION(webSocketsLibrary(), void, lws_set_log_level,
    (int level, void (*emit)(int level, const char* line)), (level, emit))
LARK_LAZY_FUNCTION(webSocketsLibrary(), struct lws_context*, lws_create_context,
    (const struct lws_context_creation_info* info), (info))
LARK_LAZY_FUNCTION(webSocketsLibrary(), void, lws_context_destroy, (struct lws_context * context), (context))
LARK_LAZY_FUNCTION(webSocketsLibrary(), void*, lws_context_user, (struct lws_context * context), (context))
LARK_LAZY_FUNCTION(webSocketsLibrary(), int, lws_service, (struct lws_context * context, int timeoutMs),
    (context, timeoutMs))
LARK_LAZY_FUNCTION(webSocketsLibrary(), void, lws_cancel_service, (struct lws_context * context), (context))
LARK_LAZY_FUNCTION(webSocketsLibrary(), struct lws*, lws_client_connect_via_info,
    (const struct lws_client_connect_info* info), (info))
LARK_LAZY_FUNCTION(webSocketsLibrary(), struct lws_context*, lws_get_context, (const struct lws* wsi), (wsi))
LARK_LAZY_FUNCTION(webSocketsLibrary(), int, lws_callback_on_writable, (struct lws * wsi), (wsi))
LARK_LAZY_FUNCTION(webSocketsLibrary(), int, lws_write,
    (struct lws * wsi, unsigned char* buffer, size_t length, enum lws_write_protocol protocol),
    (wsi, buffer, length, protocol))
LARK_LAZY_FUNCTION(webSocketsLibrary(), int, lws_frame_is_binary, (struct lws * wsi), (wsi))
LARK_LAZY_FUNCTION(webSocketsLibrary(), int, lws_is_final_fragment, (struct lws * wsi), (wsi))
LARK_LAZY_FUNCTION(webSocketsLibrary(), size_t, lws_remaining_packet_payload, (struct lws * wsi), (wsi))
LARK_LAZY_FUNCTION(webSocketsLibrary(), void, lws_close_reason,
    (struct lws * wsi, enum lws_close_status status, unsigned char* buffer, size_t length),
    (wsi, status, buffer, length))
LARK_LAZY_FUNCTION(webSocketsLibrary(), lws_sockfd_type, lws_get_socket_fd, (struct lws * wsi), (wsi))
LARK_LAZY_FUNCTION(webSocketsLibrary(), SSL*, lws_get_ssl, (struct lws * wsi), (wsi))
LARK_LAZY_FUNCTION(webSocketsLibrary(), void, lws_sul_schedule,
    (struct lws_context * context, int thread, lws_sorted_usec_list_t* timer, sul_cb_t callback,
        lws_usec_t delay),
    (context, thread, timer, callback, delay))
// Named in the table of extensions a socket offers; the library calls it by that address.
LARK_LAZY_FUNCTION(webSocketsLibrary(), int, lws_extension_callback_pm_deflate,
    (struct lws_context * context, const struct lws_extension* extension, struct lws* wsi,
        enum lws_extension_callback_reasons reason, void* user, void* in, size_t length),
    (context, extension, wsi, reason, user, in, length))
