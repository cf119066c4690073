-- The server's greeting, over HTTP. The address is a setting ("crates.server"), so a test, or a
-- player, can point the game at another server.

local server = {}

local DEFAULT_URL = "http://127.0.0.1:8080/hello.txt"

-- Asks for the greeting and shows it in the label; the request runs on a thread of its own and its
-- events come back on the main thread, one a frame.
function server.greet(label)
    local url = LKUserDefault:sharedUserDefault():getStringForKey("crates.server", DEFAULT_URL)
    local request = LKHTTPRequest:createWithUrl(function(event)
        if event.name == "inprogress" then
            -- Every frame while the transfer runs: event.dlnow of event.dltotal bytes so far.
            return
        end
        local request = event.request
        if event.name == "completed" and request:getResponseStatusCode() == 200 then
            label:setString(request:getResponseString())
            label:setColor(lkc3(255, 230, 90))
        elseif event.name == "completed" then
            label:setString("The server answered " .. request:getResponseStatusCode())
        else
            label:setString("No server: " .. request:getErrorMessage())
        end
        print("crates: server " .. event.name .. ", status " .. request:getResponseStatusCode())
    end, url, kLKHTTPRequestMethodGET)
    request:setTimeout(5)
    request:start()
end

return server
