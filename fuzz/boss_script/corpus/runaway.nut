local t = {}
suspend()
while true do t[#t + 1] = tostring(#t) end
