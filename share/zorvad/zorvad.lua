-- Wireshark dissector for the frames zorvad-cli --pcap writes: the Universal protocol of
-- fuel-dispenser controllers under the user link type DLT_USER0 (147). Each packet is a direction
-- byte ('>' request, '<' reply, '?' neither: noise, or a frame cut short) and the bytes of the line.
-- Install: copy it into Wireshark's personal plugin folder (see `man zorvad-cli`), or give it to
-- tshark with -X lua_script:zorvad.lua.

local zorvad = Proto("zorvad", "ZORVAD Universal protocol")

local directions = { [0x3E] = "request", [0x3C] = "reply", [0x3F] = "noise" }

local f = {
    direction = ProtoField.string("zorvad.direction", "Direction"),
    address = ProtoField.uint8("zorvad.address", "Address", base.DEC),
    command = ProtoField.string("zorvad.command", "Command"),
    status = ProtoField.string("zorvad.status", "Status"),
    state = ProtoField.string("zorvad.state", "State"),
    number1 = ProtoField.uint32("zorvad.number1", "Number 1", base.DEC),
    number2 = ProtoField.uint32("zorvad.number2", "Number 2", base.DEC),
    params = ProtoField.string("zorvad.params", "Parameters"),
    check = ProtoField.string("zorvad.check", "Check byte"),
    bytes = ProtoField.bytes("zorvad.bytes", "Bytes"),
}
zorvad.fields = { f.direction, f.address, f.command, f.status, f.state, f.number1, f.number2, f.params, f.check, f.bytes }

local badCheck = ProtoExpert.new("zorvad.check.bad", "Wrong check byte", expert.group.CHECKSUM, expert.severity.ERROR)
local badShape = ProtoExpert.new("zorvad.framing.bad", "02h or 03h not in place", expert.group.MALFORMED, expert.severity.ERROR)
zorvad.experts = { badCheck, badShape }

local frameSize = 23
-- Commands whose reply carries data in bytes 17..20, not a status and a state.
local statusIsData = { U = true, ["8"] = true }
local commandNames = {
    ["4"] = "Test", ["1"] = "Dose", ["5"] = "Start", ["6"] = "Stop", ["7"] = "Reset", ["9"] = "Full tank",
    ["0"] = "General stop", ["3"] = "Setup", T = "Extended test", ["8"] = "Parameters", U = "Version",
}

local function digits(range)
    return tonumber(range:string()) or 0
end

-- The four parameter bytes: as their text when every one is printable ("52C2"), else byte by byte
-- in hexadecimal ("30 00 00 00", a version reply), so that none is hidden by a NUL.
local function paramsText(range)
    local printable, hex = true, {}
    for i = 0, range:len() - 1 do
        local b = range(i, 1):uint()
        if b < 0x20 or b > 0x7E then printable = false end
        hex[#hex + 1] = string.format("%02X", b)
    end
    return printable and range:string() or table.concat(hex, " ")
end

function zorvad.dissector(buffer, pinfo, tree)
    if buffer:len() < 1 then return 0 end
    pinfo.cols.protocol = "ZORVAD"
    local direction = directions[buffer(0, 1):uint()] or "noise"
    local subtree = tree:add(zorvad, buffer(), "ZORVAD " .. direction)
    subtree:add(f.direction, buffer(0, 1), direction)
    local frame = buffer(1):tvb()
    if frame:len() ~= frameSize or frame(0, 1):uint() ~= 0x01 then
        subtree:add(f.bytes, buffer(1))
        pinfo.cols.info = direction .. ", " .. frame:len() .. " bytes outside a whole frame"
        return buffer:len()
    end
    local address = tonumber(frame(1, 2):string(), 16)
    if address then subtree:add(f.address, frame(1, 2), address) end
    local command = frame(3, 1):string()
    subtree:add(f.command, frame(3, 1), command)
    subtree:add(f.number1, frame(5, 6), digits(frame(5, 6)))
    subtree:add(f.number2, frame(11, 6), digits(frame(11, 6)))
    subtree:add(f.params, frame(17, 4), paramsText(frame(17, 4)))
    if direction == "reply" and not statusIsData[command] then
        subtree:add(f.status, frame(18, 1), frame(18, 1):string())
        subtree:add(f.state, frame(20, 1), frame(20, 1):string())
    end
    if frame(4, 1):uint() ~= 0x02 or frame(21, 1):uint() ~= 0x03 then subtree:add_proto_expert_info(badShape) end
    local x = 0
    for i = 1, 21 do x = bit.bxor(x, frame(i, 1):uint()) end
    local seen = frame(22, 1):uint()
    local item = subtree:add(f.check, frame(22, 1), seen == x and "good" or "bad")
    if seen ~= x then
        item:add_proto_expert_info(badCheck, string.format("Wrong check byte %02X, expected %02X", seen, x))
    end
    pinfo.cols.info = string.format("%s %s %s%s", direction, address and tostring(address) or "?", command,
        commandNames[command] and (" " .. commandNames[command]) or "")
    return buffer:len()
end

DissectorTable.get("wtap_encap"):add((wtap_encaps or wtap).USER0, zorvad)
