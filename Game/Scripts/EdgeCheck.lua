-- Decides whether the edge EdgeName fires for the object ObjectID: hands back 1 when it does,
-- 0 when it does not.
local check = EdgeChecks and EdgeChecks[EdgeName]
if check and check(ObjectID) then
    ReturnToCPP(1)
else
    ReturnToCPP(0)
end
