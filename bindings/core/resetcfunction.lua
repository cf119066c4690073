local lbind = lbind
function lbind.resetcfunction(cls, methodname)
    local f = lbind.getcfunction(cls, methodname)
    if f then cls[methodname] = f end
end
